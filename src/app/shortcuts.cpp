#include "app/shortcuts.h"

#include <imgui.h>

#include "platform/input_sync.h"

namespace mireldon {

namespace {

struct Shortcut {
    ImGuiKey key;
    bool shift;  // Shift must be held; otherwise a held Shift is accepted
    Action action;
};

// In the order they are tested; the first three also while a cell edit is open or a text
// field has the keyboard.
constexpr Shortcut always[] = {
    {ImGuiKey_O, false, Action::Open},
    {ImGuiKey_S, true, Action::SaveAs},
    {ImGuiKey_S, false, Action::Save},
};
constexpr Shortcut without_edit[] = {
    {ImGuiKey_Z, false, Action::Undo},      {ImGuiKey_Y, false, Action::Redo},
    {ImGuiKey_C, false, Action::CopyText},  {ImGuiKey_V, false, Action::PasteText},
    {ImGuiKey_A, false, Action::SelectAll},
};

// The owner that takes the matched presses away from every widget drawn later.
ImGuiID shortcut_owner() { return platform::key_owner_id("##mireldon_shortcuts"); }

// The toolkit hands a frame at most one press of a key (it spreads faster input over
// frames) plus the auto-repeats of a held key; a lock keeps a taken press from every
// later reader in the frame, whatever widget has the focus.
void test_shortcut(App& app, const Shortcut& s) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || (s.shift && !io.KeyShift)) return;
    if (!ImGui::IsKeyPressed(s.key, true)) return;
    platform::lock_key_this_frame(s.key, shortcut_owner());
    app.actions.push_back(s.action);
}

}  // namespace

void handle_shortcuts(App& app) {
    const bool editing = app.inline_edit.has_value() || app.editor_edit.has_value();
    for (const Shortcut& s : always) test_shortcut(app, s);
    if (editing) return;
    // A focused text field (the search query, the font size) keeps these keys as its own
    // undo, copy, paste and select-all; the toolkit's flag tells of it from the last frame.
    if (!ImGui::GetIO().WantTextInput)
        for (const Shortcut& s : without_edit) test_shortcut(app, s);
    // Delete is only looked at: the focused field still gets its keystroke.
    const bool delete_pressed = ImGui::IsKeyPressed(ImGuiKey_Delete, true);
    if (delete_pressed && !app.selected_rows.empty()) app.actions.push_back(Action::DeleteRows);
}

}  // namespace mireldon

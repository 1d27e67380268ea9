/*
 * Reads this frame's modifiers and shortcut key presses into FrameKeys and hands them to the
 * shortcut handling. Each key it reports as used is then locked to a private owner, so widgets
 * drawn later in the frame do not see that press. key_map ties each ShortcutKey to its toolkit
 * key, for both reading and locking.
 */
#include "ui/shortcut_keys.h"

#include <imgui.h>

#include <utility>

#include "app/shortcuts.h"
#include "ui/toolkit_ext.h"

namespace mireldon {

namespace {

// Only these eight keys are read or locked; a new shortcut key needs an entry here.
constexpr std::pair<ShortcutKey, ImGuiKey> key_map[] = {
    {ShortcutKey::O, ImGuiKey_O}, {ShortcutKey::S, ImGuiKey_S},
    {ShortcutKey::Z, ImGuiKey_Z}, {ShortcutKey::Y, ImGuiKey_Y},
    {ShortcutKey::C, ImGuiKey_C}, {ShortcutKey::V, ImGuiKey_V},
    {ShortcutKey::A, ImGuiKey_A}, {ShortcutKey::Delete, ImGuiKey_Delete},
};

FrameKeys read_frame_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    FrameKeys keys;
    keys.ctrl = io.KeyCtrl;
    keys.shift = io.KeyShift;
    // Key repeats count as presses, so a held key acts again.
    for (auto [key, toolkit_key] : key_map)
        if (ImGui::IsKeyPressed(toolkit_key, true)) keys.pressed.add(key);
    // The toolkit's flag tells of the last frame, before any widget of this one is drawn.
    keys.text_field_focused = io.WantTextInput;
    keys.text_field_selection =
        keys.text_field_focused && toolkit::focused_text_field_has_selection();
    return keys;
}

}  // namespace

void take_shortcut_keys(App& app) {
    const ShortcutKeySet taken = handle_shortcuts(app, read_frame_keys());
    const ImGuiID owner = toolkit::key_owner_id("##mireldon_shortcuts");
    for (auto [key, toolkit_key] : key_map)
        if (taken.has(key)) toolkit::lock_key_this_frame(toolkit_key, owner);
}

}  // namespace mireldon

#include "app/shortcuts.h"

namespace mireldon {

namespace {

// Who else wants the key while a text field has the keyboard focus.
enum class FieldKeeps : std::uint8_t {
    never,           // the shortcut is the window's, also while a cell edit is open
    always,          // the field's own undo, redo, paste and select-all
    with_selection,  // the field copies what is selected in it, else the rows are copied
};

struct Shortcut {
    ShortcutKey key;
    bool shift;  // Shift must be held; otherwise a held Shift is accepted
    Action action;
    FieldKeeps field;
};

// In the order they are tested.
constexpr Shortcut shortcuts[] = {
    {ShortcutKey::O, false, Action::Open, FieldKeeps::never},
    {ShortcutKey::S, true, Action::SaveAs, FieldKeeps::never},
    {ShortcutKey::S, false, Action::Save, FieldKeeps::never},
    {ShortcutKey::Z, false, Action::Undo, FieldKeeps::always},
    {ShortcutKey::Y, false, Action::Redo, FieldKeeps::always},
    {ShortcutKey::C, false, Action::CopyText, FieldKeeps::with_selection},
    {ShortcutKey::V, false, Action::PasteText, FieldKeeps::always},
    {ShortcutKey::A, false, Action::SelectAll, FieldKeeps::always},
};

bool field_keeps(FieldKeeps keeps, const FrameKeys& keys) {
    switch (keys.text_field_focused ? keeps : FieldKeeps::never) {
        case FieldKeeps::never:
            return false;
        case FieldKeeps::always:
            return true;
        case FieldKeeps::with_selection:
            return keys.text_field_selection;
    }
    return false;
}

}  // namespace

// The interface hands a frame at most one press of a key (it spreads faster input over
// frames) plus the auto-repeats of a held key; a taken key is not tested again, so
// Ctrl+Shift+S never also saves without asking.
ShortcutKeySet handle_shortcuts(App& app, const FrameKeys& keys) {
    // An open cell edit keeps all but the first three as its editor's own keys.
    const bool editing = app.inline_edit.has_value() || app.editor_edit.has_value();
    ShortcutKeySet taken;
    for (const Shortcut& s : shortcuts) {
        if (editing && s.field != FieldKeeps::never) continue;
        if (!keys.ctrl || (s.shift && !keys.shift)) continue;
        if (!keys.pressed.has(s.key) || taken.has(s.key) || field_keeps(s.field, keys)) continue;
        taken.add(s.key);
        app.actions.push_back(s.action);
    }
    // Delete is only looked at: the focused field still gets its keystroke.
    if (!editing && keys.pressed.has(ShortcutKey::Delete) && !app.selected_rows.empty())
        app.actions.push_back(Action::DeleteRows);
    return taken;
}

}  // namespace mireldon

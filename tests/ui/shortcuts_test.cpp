// The keyboard shortcuts through real frames of the toolkit: which keys append which
// codes, what later widgets still see of them, and how they meet the rest of the window.
#include "app/shortcuts.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/shortcut_keys.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

// Rows of two cells: each first given, then "x".
App rows_app(const std::vector<std::string>& firsts) {
    test::Cells cells;
    for (const std::string& f : firsts) cells.push_back({f, "x"});
    return test::app_with_table({"a", "b"}, cells, test::TableFile{});
}

// Presses the keys (modifiers first), runs one frame, releases them and runs another.
struct Keys {
    std::vector<ImGuiKey> keys;
};

void press(test::FrameDriver& d, const Keys& k) {
    for (ImGuiKey key : k.keys) d.key(key, true);
}
void release(test::FrameDriver& d, const Keys& k) {
    for (auto it = k.keys.rbegin(); it != k.keys.rend(); ++it) d.key(*it, false);
}

// One frame of the shortcuts alone; the codes they appended, taken off the list.
std::vector<Action> shortcut_frame(test::FrameDriver& d, App& app, float dt = 1.0f / 60.0f) {
    std::vector<Action> out;
    d.frame(
        [&] {
            take_shortcut_keys(app);
            out = std::move(app.actions);
            app.actions.clear();
        },
        dt);
    return out;
}

std::vector<Action> chord(test::FrameDriver& d, App& app, const Keys& k) {
    press(d, k);
    std::vector<Action> out = shortcut_frame(d, app);
    release(d, k);
    shortcut_frame(d, app);
    return out;
}

constexpr ImGuiKey Ctrl = ImGuiMod_Ctrl, Shift = ImGuiMod_Shift, Alt = ImGuiMod_Alt;

TEST(Shortcuts, KeysAndTheirCodes) {
    struct Case {
        Keys keys;
        bool editing;
        std::vector<Action> expected;
    };
    using A = Action;
    const std::vector<Case> cases = {
        {{{Ctrl, ImGuiKey_O}}, false, {A::Open}},
        {{{Ctrl, Alt, ImGuiKey_O}}, false, {A::Open}},  // Alt is not looked at
        {{{Ctrl, ImGuiKey_S}}, false, {A::Save}},
        {{{Ctrl, Shift, ImGuiKey_S}}, false, {A::SaveAs}},  // and not Save as well
        {{{Ctrl, ImGuiKey_Z}}, false, {A::Undo}},
        {{{Ctrl, Shift, ImGuiKey_Z}}, false, {A::Undo}},  // a held Shift is accepted
        {{{Ctrl, ImGuiKey_Y}}, false, {A::Redo}},
        {{{Ctrl, ImGuiKey_C}}, false, {A::CopyText}},
        {{{Ctrl, ImGuiKey_V}}, false, {A::PasteText}},
        {{{Ctrl, ImGuiKey_A}}, false, {A::SelectAll}},
        {{{ImGuiKey_Delete}}, false, {A::DeleteRows}},
        {{{Ctrl, Shift, ImGuiKey_Delete}}, false, {A::DeleteRows}},  // whatever modifiers
        {{{ImGuiKey_O}}, false, {}},                                 // no Ctrl
        {{{Shift, ImGuiKey_S}}, false, {}},
        // The first three also while a cell edit is open; the rest reach the editor.
        {{{Ctrl, ImGuiKey_O}}, true, {A::Open}},
        {{{Ctrl, ImGuiKey_S}}, true, {A::Save}},
        {{{Ctrl, Shift, ImGuiKey_S}}, true, {A::SaveAs}},
        {{{Ctrl, ImGuiKey_Z}}, true, {}},
        {{{Ctrl, ImGuiKey_Y}}, true, {}},
        {{{Ctrl, ImGuiKey_C}}, true, {}},
        {{{Ctrl, ImGuiKey_V}}, true, {}},
        {{{Ctrl, ImGuiKey_A}}, true, {}},
        {{{ImGuiKey_Delete}}, true, {}},
    };
    test::FrameDriver d;
    for (const Case& c : cases) {
        for (bool in_editor_window : {false, true}) {
            App app = rows_app({"1", "2"});
            app.selected_rows = {1};
            if (c.editing) (in_editor_window ? app.editor_edit : app.inline_edit) = CellEdit{};
            EXPECT_EQ(chord(d, app, c.keys), c.expected)
                << "case " << (&c - cases.data()) << (in_editor_window ? " editor window" : "");
        }
    }
}

// A focused text field keeps Ctrl+Z, Ctrl+Y, Ctrl+V and Ctrl+A, and Ctrl+C while part of
// its text is selected; the used keys come back to be taken from the widgets.
TEST(Shortcuts, WhatAFocusedTextFieldKeeps) {
    using K = ShortcutKey;
    using A = Action;
    struct Case {
        K key;
        bool selection;
        std::vector<Action> expected;
    };
    const std::vector<Case> cases = {
        {K::O, false, {A::Open}},
        {K::S, true, {A::Save}},
        {K::C, false, {A::CopyText}},
        {K::C, true, {}},
        {K::Z, false, {}},
        {K::Y, false, {}},
        {K::V, false, {}},
        {K::A, false, {}},
        {K::Delete, true, {A::DeleteRows}},  // looked at, never taken
    };
    for (const Case& c : cases) {
        App app = rows_app({"1", "2"});
        app.selected_rows = {1};
        FrameKeys keys;
        keys.ctrl = true;
        keys.pressed.add(c.key);
        keys.text_field_focused = true;
        keys.text_field_selection = c.selection;
        ShortcutKeySet expected_taken;
        if (!c.expected.empty() && c.key != K::Delete) expected_taken.add(c.key);
        EXPECT_EQ(handle_shortcuts(app, keys), expected_taken) << "case " << (&c - cases.data());
        EXPECT_EQ(app.actions, c.expected) << "case " << (&c - cases.data());
    }
}

TEST(Shortcuts, DeleteNeedsASelection) {
    test::FrameDriver d;
    App app = rows_app({"1"});
    EXPECT_EQ(chord(d, app, {{ImGuiKey_Delete}}), std::vector<Action>{});
}

// Taken presses are gone for everything drawn later in the frame; Delete stays.
TEST(Shortcuts, TakenPressesAreHiddenFromLaterWidgets) {
    test::FrameDriver d;
    App app = rows_app({"1"});
    app.selected_rows = {0};
    struct Case {
        ImGuiKey key;
        bool seen_later;
    };
    for (Case c : {Case{ImGuiKey_A, false}, Case{ImGuiKey_Z, false}, Case{ImGuiKey_S, false},
                   Case{ImGuiKey_Delete, true}}) {
        d.key(Ctrl, true);
        d.key(c.key, true);
        bool seen = true;
        d.frame([&] {
            take_shortcut_keys(app);
            seen = ImGui::IsKeyPressed(c.key);
            app.actions.clear();
        });
        d.key(c.key, false);
        d.key(Ctrl, false);
        shortcut_frame(d, app);
        EXPECT_EQ(seen, c.seen_later) << ImGui::GetKeyName(c.key);
    }
}

// A frame carries at most one press of a key from the toolkit (faster presses go on to
// the following frames) plus the auto-repeats of a held key: one code per frame.
TEST(Shortcuts, OneCodePerFrameHowEverManyPresses) {
    test::FrameDriver d;
    App app;
    d.key(Ctrl, true);
    d.key(ImGuiKey_Z, true);
    d.key(ImGuiKey_Z, false);
    d.key(ImGuiKey_Z, true);
    d.key(ImGuiKey_Z, false);
    EXPECT_EQ(shortcut_frame(d, app), std::vector<Action>{Action::Undo});
    std::vector<Action> later;
    for (int i = 0; i < 4; ++i) {
        std::vector<Action> a = shortcut_frame(d, app);
        later.insert(later.end(), a.begin(), a.end());
    }
    EXPECT_EQ(later, std::vector<Action>{Action::Undo});  // the second press, frames later

    // Held: the first press, then the repeats; a long frame holding several repeats
    // still appends one code.
    d.key(ImGuiKey_Z, true);
    EXPECT_EQ(shortcut_frame(d, app), std::vector<Action>{Action::Undo});
    EXPECT_EQ(shortcut_frame(d, app, 0.1f), std::vector<Action>{});
    const float rate = ImGui::GetIO().KeyRepeatRate;
    EXPECT_EQ(shortcut_frame(d, app, 1.0f), std::vector<Action>{Action::Undo});
    EXPECT_GE(ImGui::GetKeyPressedAmount(ImGuiKey_Z, ImGui::GetIO().KeyRepeatDelay, rate), 2);
    EXPECT_EQ(shortcut_frame(d, app, rate), std::vector<Action>{Action::Undo});
    d.key(ImGuiKey_Z, false);
    d.key(Ctrl, false);
    EXPECT_EQ(shortcut_frame(d, app), std::vector<Action>{});
}

// The whole window: the shortcuts stand before what the toolbar appends in the same frame.
TEST(Shortcuts, AShortcutRunsBeforeAToolbarClick) {
    test::FrameDriver d;
    App app = rows_app({"1", "2", "3"});
    d.frame(app);
    const trace::Drawn* del = trace::find(trace::kind::button, "🗑  選択行を削除");
    ASSERT_NE(del, nullptr);
    d.mouse_move(ImVec2((del->min.x + del->max.x) / 2, (del->min.y + del->max.y) / 2));
    d.frame(app);
    d.mouse_button(0, true);
    d.frame(app);
    // Ctrl+A with the release: SelectAll runs first, so the delete button's command
    // finds three rows selected and asks.
    d.key(Ctrl, true);
    d.key(ImGuiKey_A, true);
    d.mouse_button(0, false);
    d.frame(app);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text, "選択した 3 行を削除しますか？");
}

// Delete is judged on the selection from before the frame's SelectAll.
TEST(Shortcuts, SelectAllAndDeleteInOneFrame) {
    test::FrameDriver d;
    App app = rows_app({"1", "2"});
    d.frame(app);
    d.key(Ctrl, true);
    d.key(ImGuiKey_A, true);
    d.key(ImGuiKey_Delete, true);
    d.frame(app);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0, 1}));
    EXPECT_TRUE(fake::state().boxes.empty());
    EXPECT_EQ(app.rows.size(), 2u);
}

}  // namespace
}  // namespace mireldon

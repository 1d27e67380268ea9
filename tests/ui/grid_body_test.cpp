// The in-grid editor in real frames: its keys, a lost focus, and an edit whose row is
// scrolled out of view and back.
#include <gtest/gtest.h>

#include "grid_test_util.h"
#include "ui/grid_widths.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

using grid_test::drawn;

struct Editing {
    test::FrameDriver driver;
    App app;

    Editing() : app(make()) {}
    App make() {
        return test::app_with_table({"code", "name"},
                                    grid_test::Cells{{"A1", "apple"}, {"B2", "banana"}});
    }
    // Opens the in-grid editor on a cell as a click would, and lets it take the focus.
    void open(std::size_t row, std::size_t col) {
        const std::string text(app.rows[row][app.column_order[col]]);
        app.inline_edit = CellEdit{text, text, row, col, true};
        driver.frames(app, 3);
    }
    void press(std::initializer_list<ImGuiKey> keys) {
        for (ImGuiKey k : keys) driver.key(k, true);
        driver.frame(app);
        for (ImGuiKey k : keys) driver.key(k, false);
        driver.frame(app);
    }
    std::size_t snapshots() const { return app.history.entries.size(); }
};

TEST(InGridEditor, OpensOverItsCellWithTheFocus) {
    Editing e;
    e.open(1, 1);
    EXPECT_FALSE(e.app.inline_edit->focus_pending);
    const auto editors = drawn(trace::kind::editor);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].text, "banana");
    // The cell shows the field instead of its label; the others keep theirs.
    EXPECT_EQ(trace::find(trace::kind::cell, "banana"), nullptr);
    EXPECT_NE(trace::find(trace::kind::cell, "B2"), nullptr);
    // It starts at the cell's left edge and spans the cell.
    const trace::Drawn* left = trace::find(trace::kind::cell, "B2");
    EXPECT_FLOAT_EQ(editors[0].min.x - (left->min.x - 8.0f), e.app.column_widths[0] + 6.0f);
    EXPECT_FLOAT_EQ(editors[0].max.x - editors[0].min.x, e.app.column_widths[1]);
    // The field has the focus: typing goes into the edit.
    e.driver.chars("!");
    e.driver.frame(e.app);
    EXPECT_EQ(e.app.inline_edit->text, "banana!");
    EXPECT_TRUE(e.app.actions.empty());
}

TEST(InGridEditor, KeysEndTheEdit) {
    struct Case {
        const char* what;
        std::vector<ImGuiKey> keys;
        bool committed;
    };
    const std::vector<Case> cases = {
        {"Enter commits", {ImGuiKey_Enter}, true},
        {"the keypad's Enter commits", {ImGuiKey_KeypadEnter}, true},
        {"Shift+Enter commits", {ImGuiKey_LeftShift, ImGuiMod_Shift, ImGuiKey_Enter}, true},
        {"Ctrl+Enter commits", {ImGuiKey_LeftCtrl, ImGuiMod_Ctrl, ImGuiKey_Enter}, true},
        {"Escape cancels", {ImGuiKey_Escape}, false},
        {"Escape wins over Enter in one frame", {ImGuiKey_Enter, ImGuiKey_Escape}, false},
        {"Escape wins also when it comes first", {ImGuiKey_Escape, ImGuiKey_Enter}, false},
    };
    for (const Case& c : cases) {
        fake::reset();
        Editing e;
        e.open(0, 1);
        e.driver.chars("pie");
        e.driver.frame(e.app);
        ASSERT_EQ(e.app.inline_edit->text, "applepie") << c.what;
        const std::size_t before = e.snapshots();
        for (ImGuiKey k : c.keys) e.driver.key(k, true);
        e.driver.frame(e.app);
        EXPECT_FALSE(e.app.inline_edit.has_value()) << c.what;
        EXPECT_EQ(e.app.rows[0][1], c.committed ? "applepie" : "apple") << c.what;
        EXPECT_EQ(e.snapshots(), before + (c.committed ? 1 : 0)) << c.what;
        for (ImGuiKey k : c.keys) e.driver.key(k, false);
        e.driver.frames(e.app, 2);
        EXPECT_TRUE(drawn(trace::kind::editor).empty()) << c.what;
    }
}

TEST(InGridEditor, EnterEndsTheEditAlsoWithoutTheFocus) {
    Editing e;
    e.app.inline_edit = CellEdit{"x", "apple", 0, 1, false};  // never asks for the focus
    e.driver.frames(e.app, 2);
    e.press({ImGuiKey_Enter});
    EXPECT_FALSE(e.app.inline_edit.has_value());
    EXPECT_EQ(e.app.rows[0][1], "x");
}

TEST(InGridEditor, AClickPlacesTheCaretWhereItWasMade) {
    Editing e;
    e.app.inline_edit = CellEdit{"banana", "banana", 1, 1, false};  // open, never focused
    e.driver.frames(e.app, 2);
    const auto editors = drawn(trace::kind::editor);
    ASSERT_EQ(editors.size(), 1u);
    // Just after "ban": the field's 6-point margin, then the text at the body size.
    const float x =
        editors[0].min.x + 6.0f + measure_grid_text(e.driver.appearance(), "ban", 13.0f) + 1.0f;
    e.driver.click(e.app, ImVec2(x, grid_test::centre_y(editors[0])));
    e.driver.chars("X");
    e.driver.frame(e.app);
    ASSERT_TRUE(e.app.inline_edit.has_value());
    EXPECT_EQ(e.app.inline_edit->text, "banXana");
    EXPECT_TRUE(e.app.actions.empty());
}

TEST(InGridEditor, LosingTheFocusCommits) {
    Editing e;
    e.open(0, 0);
    e.driver.chars("9");
    e.driver.frame(e.app);
    const std::size_t before = e.snapshots();
    // A click on the frame's empty space below the rows takes the focus away.
    e.driver.click(e.app, ImVec2(900.0f, 600.0f));
    e.driver.frame(e.app);
    EXPECT_FALSE(e.app.inline_edit.has_value());
    EXPECT_EQ(e.app.rows[0][0], "A19");
    EXPECT_EQ(e.snapshots(), before + 1);
}

TEST(InGridEditor, AnUnchangedEditEndsWithoutASnapshot) {
    Editing e;
    e.open(1, 0);
    const std::size_t before = e.snapshots();
    e.press({ImGuiKey_Enter});
    EXPECT_FALSE(e.app.inline_edit.has_value());
    EXPECT_EQ(e.snapshots(), before);
}

TEST(InGridEditor, TheTextSurvivesScrollingAwayAndBack) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, grid_test::numbered_rows(400));
    app.inline_edit = CellEdit{"r3", "r3", 3, 0, true};
    driver.frames(app, 3);
    driver.chars("xyz");
    driver.frame(app);
    ASSERT_EQ(app.inline_edit->text, "r3xyz");

    app.scroll_to_row = 300;
    driver.frames(app, 3);
    EXPECT_TRUE(drawn(trace::kind::editor).empty());
    // While away nothing looks at its keys: Enter and typing leave the edit as it is.
    driver.key(ImGuiKey_Enter, true);
    driver.frame(app);
    driver.key(ImGuiKey_Enter, false);
    driver.chars("q");
    driver.frames(app, 2);
    ASSERT_TRUE(app.inline_edit.has_value());
    EXPECT_EQ(app.inline_edit->text, "r3xyz");
    EXPECT_EQ(app.rows[3][0], "r3");

    app.scroll_to_row = 0;
    driver.frames(app, 3);
    ASSERT_TRUE(app.inline_edit.has_value());
    const auto editors = drawn(trace::kind::editor);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].text, "r3xyz");
    EXPECT_FALSE(app.inline_edit->focus_pending);
    EXPECT_TRUE(app.actions.empty());
    // Back in view, Enter ends it with the text typed before.
    driver.key(ImGuiKey_Enter, true);
    driver.frame(app);
    driver.key(ImGuiKey_Enter, false);
    EXPECT_FALSE(app.inline_edit.has_value());
    EXPECT_EQ(app.rows[3][0], "r3xyz");
}

TEST(InGridEditor, HiddenByTheFilterItStaysOpen) {
    Editing e;
    e.open(0, 1);
    e.driver.chars("s");
    e.driver.frame(e.app);
    e.app.rows[1] = e.app.rows[1].with_cell(0, "");
    e.app.blank_filter = 0;  // row 0 is no longer shown
    e.driver.frames(e.app, 2);
    EXPECT_TRUE(drawn(trace::kind::editor).empty());
    ASSERT_TRUE(e.app.inline_edit.has_value());
    EXPECT_EQ(e.app.inline_edit->text, "apples");
    EXPECT_EQ(e.app.rows[0][1], "apple");
}

}  // namespace
}  // namespace mireldon

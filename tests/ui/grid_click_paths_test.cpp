// Where clicks in the grid lead: starting a cell edit, and clicks through real frames.
#include "ui/grid_click_paths.h"

#include <gtest/gtest.h>

#include "grid_test_util.h"

namespace mireldon {
namespace {

// Starting a cell edit: which editor a cell's text opens in, and the write-back of an
// open in-grid edit.
App table(const grid_test::Cells& cells, std::vector<std::size_t> order = {0, 1, 2}) {
    App app = test::app_with_table({"A", "B", "C"}, cells);
    app.column_order = std::move(order);
    note_table_change(app);
    return app;
}

struct Choice {
    const char* what;
    std::string cell;
    bool window;
};

void expect_choices(const std::vector<Choice>& cases) {
    for (const Choice& k : cases) {
        App app = table({{"x", k.cell}});
        app.editor_edit = CellEdit{"older", "old", 0, 0, false};
        begin_cell_edit(app, 0, 1);
        const std::optional<CellEdit>& opened = k.window ? app.editor_edit : app.inline_edit;
        ASSERT_TRUE(opened.has_value()) << k.what;
        EXPECT_EQ(opened->text, k.cell) << k.what;
        EXPECT_EQ(opened->initial_text, k.cell) << k.what;
        EXPECT_EQ(opened->row, 0u) << k.what;
        EXPECT_EQ(opened->col, 1u) << k.what;
        EXPECT_TRUE(opened->focus_pending) << k.what;
        if (k.window) {
            EXPECT_FALSE(app.inline_edit.has_value()) << k.what;
        } else {
            // The window's edit is another slot and stays.
            ASSERT_TRUE(app.editor_edit.has_value()) << k.what;
            EXPECT_EQ(app.editor_edit->text, "older") << k.what;
        }
        EXPECT_EQ(app.history.entries.size(), 1u) << k.what;
    }
}

TEST(BeginCellEdit, LineFeedsOpenTheWindowUnlessTheTextIsACodeNumber) {
    expect_choices({
        {"plain text", "apple", false},
        {"empty", "", false},
        {"a line feed", "one\ntwo", true},
        {"a final line feed", "one\n", true},
        {"CR alone is no line feed", "one\rtwo", false},
        {"a code number with a line feed", "0312345678\n", false},
        {"a postal code with a line feed", "\n123-4567", false},
        {"a code number without one", "090-1234-5678", false},
    });
}

TEST(BeginCellEdit, HtmlAndWebAddressesOpenTheWindow) {
    expect_choices({
        {"an HTML fragment", "<p>商品説明</p>", true},
        {"a tag in capitals", "<BR>", true},
        {"a web address", "https://example.com/item?id=1", true},
        {"a web address after empty lines", "\n  \nhttp://example.jp", true},
        {"a web address without a scheme", "example.com", false},
        {"an angle bracket that is no tag", "a < b", false},
    });
}

TEST(BeginCellEdit, MissingCellsOpenTheInGridEditorEmpty) {
    struct Case {
        const char* what;
        std::size_t row, col;
        std::vector<std::size_t> order;
    };
    const std::vector<Case> cases = {
        {"a short row", 1, 2, {0, 1, 2}},
        {"a row beyond the table", 7, 0, {0, 1, 2}},
        {"a position beyond the visible columns", 0, 2, {0, 1}},
    };
    for (const Case& k : cases) {
        App app = table({{"a", "b\nc", "d"}, {"e"}}, k.order);
        begin_cell_edit(app, k.row, k.col);
        ASSERT_TRUE(app.inline_edit.has_value()) << k.what;
        EXPECT_EQ(app.inline_edit->text, "") << k.what;
        EXPECT_EQ(app.inline_edit->initial_text, "") << k.what;
        EXPECT_EQ(app.inline_edit->row, k.row) << k.what;
        EXPECT_EQ(app.inline_edit->col, k.col) << k.what;
        EXPECT_FALSE(app.editor_edit.has_value()) << k.what;
    }
    // The position maps through the column order.
    App app = table({{"a", "b", "c\nd"}}, {2, 0});
    begin_cell_edit(app, 0, 0);
    ASSERT_TRUE(app.editor_edit.has_value());
    EXPECT_EQ(app.editor_edit->text, "c\nd");
    EXPECT_EQ(app.editor_edit->col, 0u);
}

TEST(BeginCellEdit, AnOpenInGridEditIsWrittenBackFirst) {
    struct Case {
        const char* what;
        CellEdit open;
        std::size_t snapshots;
        std::string cell_after;
    };
    const std::vector<Case> cases = {
        {"changed: written with one snapshot", {"new", "b", 0, 1, false}, 2, "new"},
        {"unchanged: no snapshot", {"b", "b", 0, 1, false}, 1, "b"},
        {"changed, its cell gone: a snapshot only", {"new", "", 4, 1, false}, 2, "b"},
    };
    for (const Case& k : cases) {
        App app = table({{"a", "b", "one\ntwo"}, {"c", "d"}});
        app.inline_edit = k.open;
        begin_cell_edit(app, 1, 0);
        EXPECT_EQ(app.rows[0][1], k.cell_after) << k.what;
        EXPECT_EQ(app.history.entries.size(), k.snapshots) << k.what;
        ASSERT_TRUE(app.inline_edit.has_value()) << k.what;
        EXPECT_EQ(app.inline_edit->text, "c") << k.what;
        // Into the window as well: the in-grid edit is written back before it opens.
        App other = table({{"a", "b", "one\ntwo"}, {"c", "d"}});
        other.inline_edit = k.open;
        begin_cell_edit(other, 0, 2);
        EXPECT_FALSE(other.inline_edit.has_value()) << k.what;
        ASSERT_TRUE(other.editor_edit.has_value()) << k.what;
        EXPECT_EQ(other.rows[0][1], k.cell_after) << k.what;
        EXPECT_EQ(other.history.entries.size(), k.snapshots) << k.what;
    }
}

// Clicks in the grid through real frames: selecting rows alone, toggled and as ranges,
// starting an edit by a double click or a click on the only selected row, row-number and
// secondary clicks, drags and clicks that hit no cell.
using Set = std::set<std::size_t>;

struct Clicking {
    test::FrameDriver driver;
    App app;

    explicit Clicking(const grid_test::Cells& cells = six_rows()) : app(make(cells)) {
        driver.frames(app, 2);
    }
    App make(const grid_test::Cells& cells) {
        return test::app_with_table({"code", "name"}, cells);
    }
    static grid_test::Cells six_rows() {
        grid_test::Cells cells;
        for (int i = 0; i < 6; ++i)
            cells.push_back({"a" + std::to_string(i), "b" + std::to_string(i)});
        return cells;
    }

    // A point inside the cell whose label is `text`, near its left edge.
    static ImVec2 cell(std::string_view text) {
        const trace::Drawn* d = trace::find(trace::kind::cell, text);
        EXPECT_NE(d, nullptr) << text;
        return d ? ImVec2(d->min.x + 2.0f, grid_test::centre_y(*d)) : ImVec2(0, 0);
    }
    // A point inside the row-number cell of data row `row`.
    static ImVec2 number(std::size_t row) {
        const trace::Drawn* d = trace::find(trace::kind::rownum, std::to_string(row + 2));
        EXPECT_NE(d, nullptr) << row;
        return d ? grid_test::centre(*d) : ImVec2(0, 0);
    }

    void modifiers(bool ctrl, bool shift) {
        driver.key(ImGuiKey_LeftCtrl, ctrl);
        driver.key(ImGuiMod_Ctrl, ctrl);
        driver.key(ImGuiKey_LeftShift, shift);
        driver.key(ImGuiMod_Shift, shift);
    }
    // Longer than the double-click delay, so that the next click starts a new series.
    void pause() { driver.frame(app, 0.6f); }
    void click(ImVec2 p, bool ctrl = false, bool shift = false, int button = 0) {
        modifiers(ctrl, shift);
        driver.click(app, p, button);
        modifiers(false, false);
        pause();
    }
    void double_click(ImVec2 p, bool ctrl = false, bool shift = false) {
        modifiers(ctrl, shift);
        driver.mouse_move(p);
        driver.frame(app);
        for (int i = 0; i < 2; ++i) {
            driver.mouse_button(0, true);
            driver.frame(app);
            driver.mouse_button(0, false);
            driver.frame(app);
        }
        modifiers(false, false);
        pause();
    }
    void select(Set rows, std::optional<std::size_t> anchor) {
        app.selected_rows = std::move(rows);
        app.anchor_row = anchor;
    }
    // Starts the next case of a table with this selection and no edit open.
    void start(Set rows, std::optional<std::size_t> anchor) {
        select(std::move(rows), anchor);
        app.inline_edit.reset();
        app.editor_edit.reset();
        pause();
    }
    bool no_edit() const { return !app.inline_edit && !app.editor_edit; }
};

TEST(GridClicks, APlainClickSelectsAndASecondOneEdits) {
    Clicking c;
    const ImVec2 b2 = c.cell("b2");
    c.click(b2);
    EXPECT_EQ(c.app.selected_rows, Set{2});
    EXPECT_EQ(c.app.anchor_row, 2u);
    EXPECT_TRUE(c.no_edit());

    c.click(b2);
    EXPECT_EQ(c.app.selected_rows, Set{2});
    ASSERT_TRUE(c.app.inline_edit.has_value());
    EXPECT_EQ(c.app.inline_edit->row, 2u);
    EXPECT_EQ(c.app.inline_edit->col, 1u);
    EXPECT_EQ(c.app.inline_edit->text, "b2");
    EXPECT_EQ(c.app.inline_edit->initial_text, "b2");
    EXPECT_FALSE(c.app.inline_edit->focus_pending);  // the editor has taken the focus
    EXPECT_EQ(c.app.history.entries.size(), 1u);
}

// Clicks that change the selection and start no edit.
TEST(GridClicks, ClicksThatOnlySelect) {
    constexpr int primary = 0, secondary = 1;
    struct Case {
        const char* what;
        Set selected;
        std::optional<std::size_t> anchor;
        const char* cell;
        int button;
        bool ctrl, shift;
        Set after;
        std::optional<std::size_t> anchor_after;
    };
    const std::optional<std::size_t> none;
    // clang-format off
    const std::vector<Case> cases = {
        {"one of several selected rows", {1, 3}, 1, "a3", primary, false, false, {3}, 3},
        {"ctrl on the only selected row", {1}, 1, "a1", primary, true, false, {}, 1},
        {"ctrl adds a row", {1}, 1, "b4", primary, true, false, {1, 4}, 4},
        {"shift without an anchor: plain", {}, none, "a3", primary, false, true, {3}, 3},
        {"shift, no anchor, the only selected row", {3}, none, "a3", primary, false, true, {3}, 3},
        {"shift down from the anchor", {1}, 1, "b4", primary, false, true, {1, 2, 3, 4}, 1},
        {"shift up from the anchor", {4}, 4, "a1", primary, false, true, {1, 2, 3, 4}, 4},
        {"shift replaces the rest", {0, 5}, 2, "a3", primary, false, true, {2, 3}, 2},
        {"shift on the anchor itself", {2, 3}, 2, "a2", primary, false, true, {2}, 2},
        {"ctrl+shift adds the range", {5}, 1, "a3", primary, true, true, {1, 2, 3, 5}, 1},
        {"secondary on an unselected row", {1, 4}, 1, "b3", secondary, false, false, {3}, 3},
        {"secondary: modifiers play no part", {1}, 1, "b3", secondary, true, true, {3}, 3},
        {"secondary on a selected row", {1, 3}, 1, "b3", secondary, false, false, {1, 3}, 1},
        {"secondary on the only selected row", {3}, 3, "b3", secondary, false, false, {3}, 3},
    };
    // clang-format on
    Clicking c;
    for (const Case& k : cases) {
        c.start(k.selected, k.anchor);
        c.click(c.cell(k.cell), k.ctrl, k.shift, k.button);
        EXPECT_EQ(c.app.selected_rows, k.after) << k.what;
        EXPECT_EQ(c.app.anchor_row, k.anchor_after) << k.what;
        EXPECT_TRUE(c.no_edit()) << k.what;
    }
}

TEST(GridClicks, AShiftRangeSkipsTheRowsTheFilterHides) {
    // The filter on "name" shows the rows that are blank there: 0, 2, 4 and 5.
    const grid_test::Cells cells = {{"a0", ""},  {"a1", "x"}, {"a2", " "},
                                    {"a3", "y"}, {"a4", ""},  {"a5", ""}};
    for (bool ctrl : {false, true}) {
        fake::reset();
        Clicking c(cells);
        c.app.blank_filter = 1;
        c.driver.frames(c.app, 2);
        c.select({1, 5}, 0);
        c.click(c.cell("a4"), ctrl, true);
        EXPECT_EQ(c.app.selected_rows, ctrl ? Set({0, 1, 2, 4, 5}) : Set({0, 2, 4})) << ctrl;
        EXPECT_EQ(c.app.anchor_row, 0u);
    }
}

TEST(GridClicks, ADoubleClickEditsOnlyWithoutModifiers) {
    struct Case {
        const char* what;
        Set selected;
        std::optional<std::size_t> anchor;
        bool ctrl, shift;
        Set after;
        bool edits;
    };
    const std::vector<Case> cases = {
        {"plain", {}, std::nullopt, false, false, {2}, true},
        {"plain, another row selected before", {0, 4}, 0, false, false, {2}, true},
        // The two clicks toggle the row twice.
        {"ctrl", {4}, 4, true, false, {4}, false},
        {"ctrl, the row selected before", {2, 4}, 4, true, false, {2, 4}, false},
        {"shift", {}, 0, false, true, {0, 1, 2}, false},
    };
    Clicking c;
    for (const Case& k : cases) {
        c.start(k.selected, k.anchor);
        c.double_click(c.cell("b2"), k.ctrl, k.shift);
        EXPECT_EQ(c.app.selected_rows, k.after) << k.what;
        EXPECT_EQ(c.app.inline_edit.has_value(), k.edits) << k.what;
        if (k.edits) {
            EXPECT_EQ(c.app.inline_edit->row, 2u) << k.what;
            EXPECT_EQ(c.app.inline_edit->col, 1u) << k.what;
        }
        EXPECT_FALSE(c.app.editor_edit.has_value()) << k.what;
    }
}

TEST(GridClicks, RowNumberClicksOnlySelect) {
    Clicking c;
    const ImVec2 three = Clicking::number(3);
    c.click(three);
    EXPECT_EQ(c.app.selected_rows, Set{3});
    EXPECT_EQ(c.app.anchor_row, 3u);
    // Also on the only selected row, and as a double click, nothing is edited.
    c.click(three);
    c.double_click(three);
    EXPECT_EQ(c.app.selected_rows, Set{3});
    EXPECT_TRUE(c.no_edit());
    // The modifiers work as on a cell.
    c.click(Clicking::number(5), false, true);
    EXPECT_EQ(c.app.selected_rows, (Set{3, 4, 5}));
    c.click(Clicking::number(4), true, false);
    EXPECT_EQ(c.app.selected_rows, (Set{3, 5}));
    EXPECT_EQ(c.app.anchor_row, 4u);
    // A secondary click on a row number does nothing.
    c.click(Clicking::number(0), false, false, 1);
    EXPECT_EQ(c.app.selected_rows, (Set{3, 5}));
    EXPECT_EQ(c.app.anchor_row, 4u);
    EXPECT_TRUE(c.no_edit());
}

TEST(GridClicks, ADragChangesNothing) {
    for (int button : {0, 1}) {
        fake::reset();
        Clicking c;
        c.select({1}, 1);
        const ImVec2 from = c.cell("a1"), to = c.cell("b4");
        c.driver.mouse_move(from);
        c.driver.frame(c.app);
        c.driver.mouse_button(button, true);
        c.driver.frame(c.app);
        c.driver.mouse_move(ImVec2(from.x + 20.0f, from.y));
        c.driver.frame(c.app);
        c.driver.mouse_move(to);
        c.driver.frame(c.app);
        c.driver.mouse_button(button, false);
        c.driver.frames(c.app, 2);
        EXPECT_EQ(c.app.selected_rows, Set{1}) << button;
        EXPECT_EQ(c.app.anchor_row, 1u) << button;
        EXPECT_TRUE(c.no_edit()) << button;
    }
}

TEST(GridClicks, ClicksThatHitNoCellChangeNothing) {
    Clicking c;
    const trace::Drawn* a1 = trace::find(trace::kind::cell, "a1");
    const trace::Drawn* b1 = trace::find(trace::kind::cell, "b1");
    ASSERT_TRUE(a1 && b1);
    // The cell of column "code" ends its width after its left edge; the next one starts
    // 6 points later.
    const float a_right = a1->min.x - 8.0f + c.app.column_widths[0];
    const float b_left = b1->min.x - 8.0f;
    ASSERT_NEAR(b_left - a_right, 6.0f, 0.01f);

    const float y = grid_test::centre_y(*a1);
    const trace::Drawn* last = trace::find(trace::kind::cell, "a5");
    ASSERT_NE(last, nullptr);
    const ImVec2 below(last->min.x + 2.0f, grid_test::centre_y(*last) + 30.0f);
    // The gap holds the table's column divider, where a double click fits the column to
    // its content: only single clicks go there.
    for (int times : {1, 2}) {
        for (const ImVec2 p : {ImVec2(a_right + 3.0f, y), below}) {
            c.select({1}, 1);
            for (int i = 0; i < times; ++i) c.click(p);
            if (p.y == below.y) c.double_click(p);
            c.click(p, false, false, 1);
            EXPECT_EQ(c.app.selected_rows, Set{1});
            EXPECT_EQ(c.app.anchor_row, 1u);
            EXPECT_TRUE(c.no_edit());
        }
    }
    // The edges of a cell belong to it.
    c.select({}, std::nullopt);
    c.click(ImVec2(a_right, y));
    EXPECT_EQ(c.app.selected_rows, Set{1});
    c.click(ImVec2(b_left, y));
    ASSERT_TRUE(c.app.inline_edit.has_value());
    EXPECT_EQ(c.app.inline_edit->col, 1u);
}

TEST(GridClicks, StartingAnEditWritesTheOpenInGridEditBack) {
    Clicking c;
    const ImVec2 a1 = c.cell("a1"), b1 = c.cell("b1");
    c.click(a1);
    c.click(a1);
    ASSERT_TRUE(c.app.inline_edit.has_value());
    c.driver.frame(c.app);  // the field takes the focus
    c.driver.chars("z");
    c.driver.frame(c.app);
    ASSERT_EQ(c.app.inline_edit->text, "a1z");
    // Clicking the next cell of the row (still the only selected one) ends the first edit
    // and opens the second.
    c.click(b1);
    EXPECT_EQ(c.app.rows[1][0], "a1z");
    EXPECT_EQ(c.app.history.entries.size(), 2u);
    ASSERT_TRUE(c.app.inline_edit.has_value());
    EXPECT_EQ(c.app.inline_edit->col, 1u);
    EXPECT_EQ(c.app.inline_edit->text, "b1");
}

}  // namespace
}  // namespace mireldon

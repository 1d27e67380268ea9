// Starting a cell edit: which editor a cell's text opens in, and the write-back of an
// open in-grid edit.
#include "ui/grid_click_paths.h"

#include <gtest/gtest.h>

#include "grid_test_util.h"

namespace mireldon {
namespace {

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

}  // namespace
}  // namespace mireldon

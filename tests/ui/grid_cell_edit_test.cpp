// Writing a cell edit back, and the in-grid edit's commit and cancel actions.
#include <gtest/gtest.h>

#include "app/cell_edit.h"
#include "app/handle_action.h"
#include "grid_test_util.h"

namespace mireldon {
namespace {

// Builds a four-column table with the given cells and visible column order, then resets the
// history so the loaded table is its first snapshot; every case below counts its snapshots from
// that one.
App table(const grid_test::Cells& cells, std::vector<std::size_t> order) {
    App app = new_app();
    app.header = {"A", "B", "C", "D"};
    app.rows = grid_test::rows_of(cells);
    app.column_order = std::move(order);
    reset_history(app.history, app.header, app.rows);
    return app;
}

// Flattens each row to plain strings so a whole table compares against a Cells literal; a short
// row stays short here, as the second row {"a1", "b1"} shows.
std::vector<std::vector<std::string>> cells_of(const App& app) {
    std::vector<std::vector<std::string>> out;
    for (const Row& r : app.rows) out.push_back(r.to_strings());
    return out;
}

TEST(CommitCellEdit, WritesAChangedTextAndRecordsOneSnapshot) {
    const grid_test::Cells start = {{"a0", "b0", "c0", "d0"}, {"a1", "b1"}};
    struct Case {
        const char* what;
        std::vector<std::size_t> order;
        CellEdit edit;
        grid_test::Cells after;
        std::size_t snapshots;  // after the one of the loaded table
    };
    // With order {1, 3}, visible position 1 names stored column 3, so the edit to "D" lands where
    // d0 was; a row or position that names no cell writes nothing but still records a snapshot.
    const std::vector<Case> cases = {
        {"unchanged: nothing at all", {0, 1, 2, 3}, {"b0", "b0", 0, 1, false}, start, 1},
        {"changed: written",
         {0, 1, 2, 3},
         {"B", "b0", 0, 1, false},
         {{"a0", "B", "c0", "d0"}, {"a1", "b1"}},
         2},
        {"changed to empty",
         {0, 1, 2, 3},
         {"", "a1", 1, 0, false},
         {{"a0", "b0", "c0", "d0"}, {"", "b1"}},
         2},
        {"a visible position maps through the column order",
         {1, 3},
         {"D", "d0", 0, 1, false},
         {{"a0", "b0", "c0", "D"}, {"a1", "b1"}},
         2},
        {"row beyond the table: a snapshot only", {0, 1, 2, 3}, {"x", "y", 5, 0, false}, start, 2},
        // The column exists: a short row grows to hold the cell, as a padded one would.
        {"past a short row's stored cells: written",
         {1, 3},
         {"x", "", 1, 1, false},
         {{"a0", "b0", "c0", "d0"}, {"a1", "b1", "", "x"}},
         2},
        {"position beyond the visible columns: a snapshot only",
         {0},
         {"x", "", 0, 1, false},
         start,
         2},
        // The comparison is of the texts, not of the cell.
        {"initial text differs from the cell, text equals it",
         {0, 1, 2, 3},
         {"b0", "old", 0, 1, false},
         start,
         2},
    };
    // Each case gets a fresh table, so snapshots and rows never carry over from the case before.
    for (const Case& c : cases) {
        App app = table(start, c.order);
        // A copy of the second row from before the commit, so that where a case expects row 1
        // unchanged, same_as can compare it with the row after.
        const Row untouched = app.rows[1];
        commit_cell_edit(app, c.edit);
        EXPECT_EQ(cells_of(app), c.after) << c.what;
        EXPECT_EQ(app.history.entries.size(), c.snapshots) << c.what;
        // The cursor sits on the newest snapshot: with 2 entries after a written edit, it is 1.
        EXPECT_EQ(app.history.cursor, c.snapshots - 1) << c.what;
        // Row 0 starts with four cells, and no case may leave it longer or shorter.
        EXPECT_EQ(app.rows[0].size(), 4u) << c.what;  // never a row of another length
        if (c.after[1] == start[1]) {
            EXPECT_TRUE(app.rows[1].same_as(untouched)) << c.what;
        }
    }
}

TEST(CommitCellEdit, UndoRestoresTheOldTextAndLeavesTheRestAlone) {
    App app = table({{"a0", "b0"}, {"a1", "b1"}}, {0, 1});
    // Selection, anchor and status are set beforehand so the test can show that the commit leaves
    // them as they were.
    app.selected_rows = {1};
    app.anchor_row = 1;
    app.status_text = "status";
    commit_cell_edit(app, CellEdit{"new", "b1", 1, 1, false});
    EXPECT_EQ(app.rows[1][1], "new");
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1}));
    EXPECT_EQ(app.status_text, "status");
    EXPECT_FALSE(app.toast_text.has_value());
    // The commit's snapshot is what undo steps back to, which brings back "b1".
    ASSERT_TRUE(undo(app.history, app.header, app.rows));
    EXPECT_EQ(app.rows[1][1], "b1");
    // An unchanged edit records nothing: undo then undoes the change before it.
    redo(app.history, app.header, app.rows);
    // Here the text equals the initial text, so no snapshot is added and the next undo goes back
    // past the redone change to "b1".
    commit_cell_edit(app, CellEdit{"new", "new", 1, 1, false});
    ASSERT_TRUE(undo(app.history, app.header, app.rows));
    EXPECT_EQ(app.rows[1][1], "b1");
}

TEST(InlineEditActions, CommitAndCancelTakeTheSlot) {
    struct Case {
        const char* what;
        std::vector<Action> actions;
        std::string cell;
        std::size_t snapshots;
    };
    const std::vector<Case> cases = {
        {"commit", {Action::CommitInlineEdit}, "typed", 2},
        {"a second commit finds the slot empty",
         {Action::CommitInlineEdit, Action::CommitInlineEdit},
         "typed",
         2},
        {"cancel", {Action::CancelInlineEdit}, "b0", 1},
        {"cancel then commit", {Action::CancelInlineEdit, Action::CommitInlineEdit}, "b0", 1},
        {"commit then cancel", {Action::CommitInlineEdit, Action::CancelInlineEdit}, "typed", 2},
    };
    for (const Case& c : cases) {
        App app = table({{"a0", "b0"}}, {0, 1});
        // Both slots are filled, so each case shows the actions touch only inline_edit while
        // editor_edit and column 0 stay.
        app.inline_edit = CellEdit{"typed", "b0", 0, 1, false};
        app.editor_edit = CellEdit{"other", "a0", 0, 0, false};
        // Actions run in order; the first commit or cancel empties the slot, so a later one finds
        // nothing, and "cancel then commit" keeps b0 with one snapshot.
        for (Action a : c.actions) handle_action(app, a);
        EXPECT_FALSE(app.inline_edit.has_value()) << c.what;
        EXPECT_EQ(app.rows[0][1], c.cell) << c.what;
        EXPECT_EQ(app.history.entries.size(), c.snapshots) << c.what;
        // The cell editor window's edit is another slot.
        ASSERT_TRUE(app.editor_edit.has_value()) << c.what;
        EXPECT_EQ(app.rows[0][0], "a0") << c.what;
    }
    App app = table({{"a0", "b0"}}, {0, 1});
    // With no in-grid edit open, both calls change nothing and add no snapshot to the loaded
    // table's one.
    commit_inline_edit(app);
    cancel_inline_edit(app);
    EXPECT_EQ(app.history.entries.size(), 1u);
}

}  // namespace
}  // namespace mireldon

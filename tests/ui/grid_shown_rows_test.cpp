// The grid's shown-row list, kept between frames, is rebuilt after every command that
// changes the table, the columns or the filter, and always equals the list computed afresh.
#include "ui/grid_shown_rows.h"

#include <gtest/gtest.h>

#include "app/cell_edit.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "grid_test_util.h"
#include "model/shown_rows.h"

namespace mireldon {
namespace {

// Builds a loaded CSV document with the same three headers as the test table, so
// apply_loaded_document can swap in a new file.
LoadedDocument document(const grid_test::Cells& cells) {
    return {
        "t.csv", {"code", "price", "note"}, grid_test::rows_of(cells), FileEncoding::Utf8, false};
}

// Applies the filter through handle_action, the command path, which is what must raise
// table_generation.
void filter_on(App& app, std::size_t col) {
    app.blank_filter_choice = col;
    handle_action(app, Action::ApplyBlankFilter);
}

// Takes one flag per column in header order; false hides that column.
void columns(App& app, std::vector<bool> checks) {
    app.column_checks = std::move(checks);
    handle_action(app, Action::ApplyColumns);
}

// Sets the selection first, because the row commands act on the selected rows.
void with_selection(App& app, std::set<std::size_t> rows, Action action) {
    app.selected_rows = std::move(rows);
    handle_action(app, action);
}

// The changes run in order on one app, and each depends on the state left by the ones before it.
// Undo and redo act on the earlier edits, and the second filter runs on the swapped-in file.
TEST(GridShownRows, RebuiltAfterEveryKindOfChange) {
    struct Change {
        const char* what;
        void (*run)(App&);
    };
    const std::vector<Change> changes = {
        {"filter set", [](App& app) { filter_on(app, 1); }},
        {"a cell filled",
         [](App& app) {
             // The fields are the new text, the old text, the row and the column. Row 0's price
             // was blank, so filling it takes row 0 out of the blank filter on column 1.
             commit_cell_edit(app, {"100", "", 0, 1});
         }},
        {"a cell emptied",
         [](App& app) {
             commit_cell_edit(app, {"\u3000", "200", 3, 1});
         }},
        {"an edit outside the filter column",
         [](App& app) {
             // Column 0 is not the filter column, yet the generation must still rise.
             commit_cell_edit(app, {"z", "c", 2, 0});
         }},
        {"a column hidden",
         [](App& app) {
             columns(app, {false, true, true});
         }},
        {"text pasted into a cell",
         [](App& app) {
             fake::state().clipboard = "";
             with_selection(app, {1}, Action::PasteText);
         }},
        {"rows cut",
         [](App& app) {
             with_selection(app, {0, 2}, Action::CutRows);
         }},
        {"rows pasted", [](App& app) { with_selection(app, {0}, Action::PasteRows); }},
        {"rows deleted",
         [](App& app) {
             // The delete asks for confirmation. The queued Yes answers that box, so the rows are
             // removed.
             fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
             with_selection(app, {1, 3}, Action::DeleteRows);
         }},
        {"undo", [](App& app) { handle_action(app, Action::Undo); }},
        {"undo again", [](App& app) { handle_action(app, Action::Undo); }},
        {"redo", [](App& app) { handle_action(app, Action::Redo); }},
        {"columns shown again",
         [](App& app) {
             columns(app, {true, true, true});
         }},
        {"another filter column", [](App& app) { filter_on(app, 2); }},
        {"filter cleared", [](App& app) { handle_action(app, Action::ClearBlankFilter); }},
        {"rows pasted without the filter",
         [](App& app) {
             // The second pasted row has one cell, fewer than the three headers.
             app.row_clipboard = {Row::from_cells({"f", "", ""}), Row::from_cells({"g"})};
             with_selection(app, {4}, Action::PasteRows);
         }},
        {"the filter again", [](App& app) { filter_on(app, 1); }},
        {"another file of the same length",
         [](App& app) {
             // The row count stays the same, so only the generation, not the length, can signal
             // that the list needs rebuilding.
             apply_loaded_document(app, document(grid_test::Cells(app.rows.size(), {"h", ""})));
         }},
        {"the filter on that file", [](App& app) { filter_on(app, 2); }},
    };
    App app =
        test::app_with_table({"code", "price", "note"},
                             {{"a", "", "x"}, {"b", "1"}, {"c", " ", "y"}, {"d", "200"}, {"e"}},
                             test::TableFile{"t.csv"});
    EXPECT_EQ(grid_shown_rows(app), shown_row_indices(app.rows, app.blank_filter));
    for (const Change& c : changes) {
        const std::uint64_t before = app.table_generation;
        const std::vector<std::size_t> kept = grid_shown_rows(app);
        c.run(app);
        // Every change, whichever path it takes, must raise table_generation.
        EXPECT_GT(app.table_generation, before) << c.what;
        const std::vector<std::size_t> want = shown_row_indices(app.rows, app.blank_filter);
        EXPECT_EQ(grid_shown_rows(app), want) << c.what;
        // Asked again in the same frame: the same list, not computed again.
        const std::vector<std::size_t>* first = &grid_shown_rows(app);
        EXPECT_EQ(&grid_shown_rows(app), first) << c.what;
        EXPECT_EQ(app.shown_rows_cache.generation, app.table_generation) << c.what;
    }
}

TEST(GridShownRows, CommandsThatChangeNothingKeepTheList) {
    App app = test::app_with_table({"code", "price", "note"}, {{"a", ""}, {"b", "1"}, {"c", " "}},
                                   test::TableFile{"t.csv"});
    app.blank_filter_choice = 1;
    handle_action(app, Action::ApplyBlankFilter);
    const std::uint64_t generation = app.table_generation;
    for (Action a : {Action::SelectAll, Action::CopyRows, Action::CopyText, Action::FindFirst,
                     Action::CancelInlineEdit, Action::Undo})  // nothing to undo
        handle_action(app, a);
    commit_cell_edit(app, {"same", "same", 0, 0});  // an edit that changed nothing
    // None of the commands above, nor the unchanged edit, may raise the generation.
    EXPECT_EQ(app.table_generation, generation);
    // With the filter on price, row 0's empty price and row 2's single space both count as blank,
    // while row 1's "1" does not, which gives {0, 2}.
    EXPECT_EQ(grid_shown_rows(app), (std::vector<std::size_t>{0, 2}));
}

}  // namespace
}  // namespace mireldon

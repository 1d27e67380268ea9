// The dispatcher's commands against App.
#include "app/handle_action.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app.h"
#include "app/document.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"

namespace mireldon {
namespace {

// A read file's table whose rows are as wide as the header.
App app_with_rows(test::Cells rows, Header header = {"a", "b", "c", "d"}) {
    // Rows shorter than the header gain empty cells and longer ones are cut, so each row has
    // exactly header.size() cells; for example {"1"} under the four default headers becomes {"1",
    // "", "", ""}.
    for (auto& r : rows) r.resize(header.size());
    return test::app_with_table(std::move(header), rows, test::TableFile{});
}

TEST(Dispatcher, ApplyFontSize) {
    test::FrameDriver driver;
    struct Case {
        const char* text;
        float size;
        const char* shown;
    };
    // Each case starts from size 14.
    const std::vector<Case> cases = {
        {"13.5", 13.5f, "13"}, {"30", 24.0f, "24"},         {"5", 12.0f, "12"},
        {"abc", 14.0f, "14"},  {"  16\u3000", 16.0f, "16"}, {"nan", 14.0f, "14"},
        {"inf", 24.0f, "24"},  {"-inf", 12.0f, "12"},       {"", 14.0f, "14"},
        {"1e1", 12.0f, "12"},
    };
    // A fresh App per case, each set to 14 first, so no case depends on the size an earlier case
    // left behind.
    for (const Case& c : cases) {
        App app;
        app.font_size = 14.0f;
        app.font_size_text = c.text;
        handle_action(app, Action::ApplyFontSize);
        // The applied size keeps its fraction (13.5) while the shown text drops it ("13"); values
        // beyond the range land on 12 or 24, and unreadable or empty text leaves 14, as the cases
        // list.
        EXPECT_EQ(app.font_size, c.size) << c.text;
        EXPECT_EQ(app.font_size_text, c.shown) << c.text;
    }
}

TEST(Dispatcher, UndoRedoRestoreAndRebuildTheStatusLine) {
    App app = app_with_rows({{"1"}, {"2"}});
    handle_action(app, Action::Undo);  // only the loaded state: nothing happens
    EXPECT_EQ(app.rows.size(), 2u);
    // The edit is made by hand and then recorded with push_undo, so the history holds the loaded
    // two-row state followed by this one-row state, giving Undo and Redo exactly one step each.
    app.rows.pop_back();
    push_undo(app.history, app.header, app.rows);
    update_status_line(app);
    app.selected_rows = {0};
    app.blank_filter = 1;
    handle_action(app, Action::Undo);
    EXPECT_EQ(app.rows.size(), 2u);
    EXPECT_TRUE(app.selected_rows.empty());
    EXPECT_EQ(app.blank_filter, 1u);  // the view is not touched
    // The rebuilt status line counts one more than app.rows.size() here: two rows read 3, one row
    // reads 2.
    EXPECT_NE(app.status_text.find("総行数：3"), std::string::npos);
    handle_action(app, Action::Redo);
    EXPECT_EQ(app.rows.size(), 1u);
    EXPECT_NE(app.status_text.find("総行数：2"), std::string::npos);
    handle_action(app, Action::Redo);  // newest: nothing
    EXPECT_EQ(app.rows.size(), 1u);
}

TEST(Dispatcher, SelectAllTakesTheShownRows) {
    struct Case {
        std::optional<std::size_t> filter;
        std::set<std::size_t> selected;
        std::optional<std::size_t> anchor;
    };
    // Filter 1 shows only rows whose second cell is blank, here the empty one and the one holding
    // only an ideographic space, so rows 1 and 2 are selected and the anchor moves to the first of
    // them; filter 0 shows no row, which clears the anchor although it was 2.
    for (const Case& c :
         {Case{std::nullopt, {0, 1, 2}, 0}, Case{1, {1, 2}, 1}, Case{0, {}, std::nullopt}}) {
        App app = app_with_rows({{"x", "y"}, {"x", ""}, {"x", "\u3000"}});
        app.blank_filter = c.filter;
        app.anchor_row = 2;
        handle_action(app, Action::SelectAll);
        EXPECT_EQ(app.selected_rows, c.selected);
        EXPECT_EQ(app.anchor_row, c.anchor);
    }
}

TEST(Dispatcher, ApplyColumns) {
    App app = app_with_rows({{"1", "2", "3", "4"}});
    app.column_widths = {100, 100, 100, 100};
    app.widths_dirty = false;
    app.show_columns_dialog = true;
    app.column_checks = {false, false, false, false};
    // With every box unchecked the dialog still closes, but the order stays all four columns and
    // the width cache is neither cleared nor marked dirty.
    handle_action(app, Action::ApplyColumns);
    EXPECT_FALSE(app.show_columns_dialog);
    EXPECT_EQ(app.column_order, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(app.widths_dirty);
    app.show_columns_dialog = true;
    app.column_checks = {true, false, true, false};
    // A real choice rebuilds column_order from the checked indices, empties the width cache and
    // marks it dirty, so the next frame measures only the kept columns.
    handle_action(app, Action::ApplyColumns);
    EXPECT_EQ(app.column_order, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(app.column_widths.empty());
    EXPECT_TRUE(app.widths_dirty);
    EXPECT_FALSE(app.show_columns_dialog);
}

TEST(Dispatcher, BlankFilterOnAndOffKeepsTheSelection) {
    App app = app_with_rows({{"1", ""}, {"2", "x"}});
    app.selected_rows = {1};
    app.blank_filter_choice = 1;
    app.show_blank_filter = true;
    // The chosen column is copied into blank_filter and the dialog closes; the selection of row 1
    // survives both applying and clearing the filter.
    handle_action(app, Action::ApplyBlankFilter);
    EXPECT_EQ(app.blank_filter, 1u);
    EXPECT_FALSE(app.show_blank_filter);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1}));
    app.show_blank_filter = true;
    handle_action(app, Action::ClearBlankFilter);
    EXPECT_FALSE(app.blank_filter.has_value());
    EXPECT_FALSE(app.show_blank_filter);
}

TEST(Dispatcher, SearchSteps) {
    struct Case {
        const char* name;
        std::size_t hits;
        std::vector<Action> steps;
        std::size_t expected_index;
    };
    const std::vector<Case> cases = {
        {"next after a new search goes to the first", 3, {Action::FindNext}, 0},
        {"prev after a new search goes to the last", 3, {Action::FindPrev}, 2},
        {"next wraps after the last",
         3,
         {Action::FindFirst, Action::FindNext, Action::FindNext, Action::FindNext},
         0},
        {"prev wraps before the first", 3, {Action::FindFirst, Action::FindPrev}, 2},
        {"one hit stays", 1, {Action::FindFirst, Action::FindNext, Action::FindPrev}, 0},
        {"the same code twice runs twice",
         3,
         {Action::FindNext, Action::FindNext, Action::FindNext},
         2},
    };
    for (const Case& c : cases) {
        App app = app_with_rows({{"1"}, {"2"}, {"3"}, {"4"}});
        // Hit i lies on row i+1 in column i % 2, so hits 0 to 2 sit on rows 1 to 3.
        for (std::size_t i = 0; i < c.hits; ++i) app.search_hits.push_back({i + 1, i % 2});
        app.selected_rows = {0, 3};
        for (Action a : c.steps) handle_action(app, a);
        EXPECT_EQ(app.hit_index, c.expected_index) << c.name;
        EXPECT_TRUE(app.navigating_hits) << c.name;
        const SearchHit hit = app.search_hits[c.expected_index];
        EXPECT_EQ(app.current_hit, hit) << c.name;
        // Each step replaces the whole selection, including the preset {0, 3}, with the current
        // hit's row alone.
        EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{hit.row})) << c.name;
        EXPECT_EQ(app.anchor_row, hit.row) << c.name;
        EXPECT_EQ(app.scroll_to_row, hit.row) << c.name;
    }
    App none = app_with_rows({{"1"}});
    // With no hits, none of the three steps starts navigation or sets a current hit.
    for (Action a : {Action::FindFirst, Action::FindNext, Action::FindPrev}) handle_action(none, a);
    EXPECT_FALSE(none.navigating_hits);
    EXPECT_FALSE(none.current_hit.has_value());
}

TEST(Dispatcher, OpenUsesTheCsvFilterAndACancelledDialogDoesNothing) {
    App app;
    handle_action(app, Action::Open);
    ASSERT_EQ(fake::state().dialogs.size(), 1u);
    const auto& d = fake::state().dialogs[0];
    EXPECT_FALSE(d.save);
    ASSERT_EQ(d.dialog.filters.size(), 1u);
    EXPECT_EQ(d.dialog.filters[0].name, "CSVファイル");
    EXPECT_EQ(d.dialog.filters[0].extensions, std::vector<std::string>{"csv"});
    // No answer is queued yet, so the first dialog counts as cancelled and no load starts.
    EXPECT_FALSE(app.loading.has_value());
    // With a path queued as the dialog's answer, Open sets loading; the file not existing does not
    // stop that here.
    fake::state().dialog_answers.push_back(std::filesystem::path("/nonexistent.csv"));
    handle_action(app, Action::Open);
    EXPECT_TRUE(app.loading.has_value());
}

TEST(Dispatcher, ShowAbout) {
    App app;
    handle_action(app, Action::ShowAbout);
    EXPECT_TRUE(app.show_about);
}

}  // namespace
}  // namespace mireldon

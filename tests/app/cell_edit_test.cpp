// Writing a cell edit back; the commit, cancel and preview actions of the two editors; the
// pending edits closed by commands that move the cells they name.
#include "app/cell_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/handle_action.h"
#include "detect/html_page.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

App table(const test::Cells& cells, std::vector<std::size_t> order) {
    App app = test::app_with_table({"A", "B", "C", "D"}, cells);
    app.column_order = std::move(order);
    note_table_change(app);
    return app;
}

std::vector<std::vector<std::string>> cells_of(const App& app) {
    std::vector<std::vector<std::string>> out;
    for (const Row& r : app.rows) out.push_back(r.to_strings());
    return out;
}

TEST(CommitCellEdit, WritesAChangedTextAndRecordsOneSnapshot) {
    const test::Cells start = {{"a0", "b0", "c0", "d0"}, {"a1", "b1"}};
    struct Case {
        const char* what;
        std::vector<std::size_t> order;
        CellEdit edit;
        test::Cells after;
        std::size_t snapshots;  // after the one of the loaded table
    };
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
    for (const Case& c : cases) {
        App app = table(start, c.order);
        const Row untouched = app.rows[1];
        commit_cell_edit(app, c.edit);
        EXPECT_EQ(cells_of(app), c.after) << c.what;
        EXPECT_EQ(app.history.entries.size(), c.snapshots) << c.what;
        EXPECT_EQ(app.history.cursor, c.snapshots - 1) << c.what;
        EXPECT_EQ(app.rows[0].size(), 4u) << c.what;  // never a row of another length
        if (c.after[1] == start[1]) {
            EXPECT_TRUE(app.rows[1].same_as(untouched)) << c.what;
        }
    }
}

TEST(CommitCellEdit, UndoRestoresTheOldTextAndLeavesTheRestAlone) {
    App app = table({{"a0", "b0"}, {"a1", "b1"}}, {0, 1});
    app.selected_rows = {1};
    app.anchor_row = 1;
    app.status_text = "status";
    commit_cell_edit(app, CellEdit{"new", "b1", 1, 1, false});
    EXPECT_EQ(app.rows[1][1], "new");
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1}));
    EXPECT_EQ(app.status_text, "status");
    EXPECT_FALSE(app.toast_text.has_value());
    ASSERT_TRUE(undo(app.history, app.header, app.rows));
    EXPECT_EQ(app.rows[1][1], "b1");
    // An unchanged edit records nothing: undo then undoes the change before it.
    redo(app.history, app.header, app.rows);
    commit_cell_edit(app, CellEdit{"new", "new", 1, 1, false});
    ASSERT_TRUE(undo(app.history, app.header, app.rows));
    EXPECT_EQ(app.rows[1][1], "b1");
}

// The in-grid editor and the cell editor window each commit and cancel their own slot.
struct Slot {
    const char* name;
    std::optional<CellEdit> App::*own;
    std::optional<CellEdit> App::*other;
    Action commit, cancel;
};
const Slot slots[] = {
    {"in-grid", &App::inline_edit, &App::editor_edit, Action::CommitInlineEdit,
     Action::CancelInlineEdit},
    {"window", &App::editor_edit, &App::inline_edit, Action::CommitEditorEdit,
     Action::CancelEditorEdit},
};

TEST(EditActions, CommitAndCancelTakeTheirSlot) {
    for (const Slot& slot : slots) {
        const Action commit = slot.commit, cancel = slot.cancel;
        struct Case {
            const char* what;
            std::vector<Action> actions;
            std::string cell;
            std::size_t snapshots;
        };
        const std::vector<Case> cases = {
            {"commit", {commit}, "typed", 2},
            {"a second commit finds the slot empty", {commit, commit}, "typed", 2},
            {"cancel", {cancel}, "b0", 1},
            {"cancel then commit", {cancel, commit}, "b0", 1},
            {"commit then cancel", {commit, cancel}, "typed", 2},
            // The in-grid edit has no preview; the window's stays open through one.
            {"a preview changes nothing", {Action::PreviewEdit, commit}, "typed", 2},
        };
        for (const Case& c : cases) {
            fake::reset();
            App app = table({{"a0", "b0"}}, {0, 1});
            app.*slot.own = CellEdit{"typed", "b0", 0, 1, false};
            app.*slot.other = CellEdit{"other", "a0", 0, 0, false};
            for (Action a : c.actions) handle_action(app, a);
            EXPECT_FALSE((app.*slot.own).has_value()) << slot.name << ": " << c.what;
            EXPECT_EQ(app.rows[0][1], c.cell) << slot.name << ": " << c.what;
            EXPECT_EQ(app.history.entries.size(), c.snapshots) << slot.name << ": " << c.what;
            // The other editor's edit is another slot.
            ASSERT_TRUE((app.*slot.other).has_value()) << slot.name << ": " << c.what;
            EXPECT_EQ(app.rows[0][0], "a0") << slot.name << ": " << c.what;
        }
        // Unchanged: no snapshot, so Undo undoes the change before it.
        App app = table({{"a0", "b0"}}, {0, 1});
        commit_cell_edit(app, CellEdit{"B", "b0", 0, 1, false});
        app.*slot.own = CellEdit{"B", "B", 0, 1, false};
        handle_action(app, commit);
        EXPECT_EQ(app.history.entries.size(), 2u) << slot.name;
        handle_action(app, Action::Undo);
        EXPECT_EQ(app.rows[0][1], "b0") << slot.name;
        // Empty slots: nothing.
        App empty = table({{"a0", "b0"}}, {0, 1});
        handle_action(empty, commit);
        handle_action(empty, cancel);
        EXPECT_EQ(empty.history.entries.size(), 1u) << slot.name;
    }
}

// A preview never ends the edit nor touches the table.
void expect_left_open(const App& app, const std::string& text, const char* what) {
    ASSERT_TRUE(app.editor_edit.has_value()) << what;
    EXPECT_EQ(app.editor_edit->text, text) << what;
    EXPECT_EQ(app.rows[0][1], "b0") << what;
    EXPECT_EQ(app.history.entries.size(), 1u) << what;
}

TEST(PreviewEdit, PlainTextGetsTheBoxAndBlankTextNothing) {
    struct Case {
        const char* what;
        std::string text;
        bool box;
    };
    const std::vector<Case> cases = {
        {"plain words", "ただの説明文\n二行目", true},
        {"white space only", " \n\u3000\t\r\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        fake::reset();
        App app = table({{"a0", "b0"}}, {0, 1});
        app.editor_edit = CellEdit{c.text, "b0", 0, 1, false};
        handle_action(app, Action::PreviewEdit);
        ASSERT_EQ(fake::state().boxes.size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            const fake::BoxCall& box = fake::state().boxes[0];
            EXPECT_EQ(box.title, "プレビュー");
            EXPECT_EQ(box.text, "現在の内容はプレビュー可能なHTMLまたはURLではありません。");
            EXPECT_EQ(box.level, platform::BoxLevel::Info);
            EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
        }
        EXPECT_TRUE(fake::state().opened_urls.empty()) << c.what;
        expect_left_open(app, c.text, c.what);
    }
    // The in-grid edit has no preview.
    fake::reset();
    App app = table({{"a0", "b0"}}, {0, 1});
    app.inline_edit = CellEdit{"words", "b0", 0, 1, false};
    handle_action(app, Action::PreviewEdit);
    EXPECT_TRUE(fake::state().boxes.empty());
}

TEST(PreviewEdit, HtmlGoesToAPageAndAWebAddressToTheBrowser) {
    const test::TempFolder temp;
    struct Case {
        const char* what;
        std::string text;
        std::string page;  // empty: the address is opened directly
        std::string address;
    };
    const std::vector<Case> cases = {
        {"an HTML fragment, trimmed", " \n<p>商品説明</p>\r\n\u3000", "<p>商品説明</p>", ""},
        {"a complete document", "<!DOCTYPE html><html><head></head><body>x</body></html>",
         "<!DOCTYPE html><html><head></head><body>x</body></html>", ""},
        {"HTML goes before a web address", "https://example.com/\n<br>",
         "https://example.com/\n<br>", ""},
        {"a web address after empty lines", "\n \n  https://example.com/a?b=1  \n", "",
         "https://example.com/a?b=1"},
        {"only the first line's address", "http://shop.example.jp/item\nmore text\nhttps://other/",
         "", "http://shop.example.jp/item"},
    };
    for (const Case& c : cases) {
        fake::reset();
        App app = table({{"a0", "b0"}}, {0, 1});
        app.editor_edit = CellEdit{c.text, "b0", 0, 1, false};
        handle_action(app, Action::PreviewEdit);
        ASSERT_EQ(fake::state().opened_urls.size(), 1u) << c.what;
        const std::string& url = fake::state().opened_urls[0];
        if (c.page.empty()) {
            EXPECT_EQ(url, c.address) << c.what;
        } else {
            ASSERT_TRUE(url.starts_with("file:///")) << c.what;
            const std::filesystem::path file = "/" + url.substr(8);
            EXPECT_EQ(file.parent_path(), temp.dir.path()) << c.what;
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes, wrap_html_page(c.page)) << c.what;
        }
        EXPECT_TRUE(fake::state().boxes.empty()) << c.what;
        expect_left_open(app, c.text, c.what);
    }
    // A browser that does not start goes unreported.
    fake::reset();
    App app = table({{"a0", "b0"}}, {0, 1});
    app.editor_edit = CellEdit{"https://example.com/", "b0", 0, 1, false};
    fake::state().browser_fails = true;
    handle_action(app, Action::PreviewEdit);
    EXPECT_TRUE(fake::state().boxes.empty());
    EXPECT_TRUE(app.editor_edit.has_value());
}

// The edits are written by the columns they were opened with, before the new ones apply.
TEST(PendingEdits, WrittenBackWhenTheVisibleColumnsChange) {
    struct Case {
        const char* what;
        std::vector<bool> checks;
        bool written;
    };
    const std::vector<Case> cases = {
        {"a column hidden", {true, false, true, true}, true},
        {"a column shown", {true, true, true, true}, true},
        {"the same columns", {true, true, false, true}, false},
        {"none checked: nothing changes", {false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        App app = table({{"a0", "b0", "c0", "d0"}}, {0, 1, 3});
        app.editor_edit = CellEdit{"new\ntext", "d0", 0, 2, false};
        app.inline_edit = CellEdit{"x", "b0", 0, 1, false};
        app.column_checks = c.checks;
        handle_action(app, Action::ApplyColumns);
        EXPECT_EQ(app.editor_edit.has_value(), !c.written) << c.what;
        EXPECT_EQ(app.inline_edit.has_value(), !c.written) << c.what;
        EXPECT_EQ(app.history.entries.size(), c.written ? 3u : 1u) << c.what;
        // Edits left open still name the cells they were opened on.
        handle_action(app, Action::CommitEditorEdit);
        handle_action(app, Action::CommitInlineEdit);
        EXPECT_EQ(cells_of(app), (test::Cells{{"a0", "x", "c0", "new\ntext"}})) << c.what;
    }
}

// An open edit is the newest change: an undo step takes it back first, whether or not
// the step before it moved rows.
TEST(PendingEdits, AnUndoStepTakesBackTheOpenEditFirst) {
    App app = table({{"a0"}, {"a1"}, {"a2"}}, {0});
    // A step that removed the first row, as a delete does.
    app.rows.erase(app.rows.begin());
    push_undo(app.history, app.header, app.rows);
    app.editor_edit = CellEdit{"x\ny", "a2", 1, 0, false};
    handle_action(app, Action::Undo);
    EXPECT_FALSE(app.editor_edit.has_value());
    EXPECT_EQ(cells_of(app), (test::Cells{{"a1"}, {"a2"}}));
    handle_action(app, Action::Redo);
    EXPECT_EQ(cells_of(app), (test::Cells{{"a1"}, {"x\ny"}}));
    handle_action(app, Action::Undo);
    handle_action(app, Action::Undo);
    EXPECT_EQ(cells_of(app), (test::Cells{{"a0"}, {"a1"}, {"a2"}}));
    // An edit that changed nothing is closed and the step goes back as usual.
    app.inline_edit = CellEdit{"a0", "a0", 0, 0, false};
    handle_action(app, Action::Redo);
    EXPECT_FALSE(app.inline_edit.has_value());
    EXPECT_EQ(cells_of(app), (test::Cells{{"a1"}, {"a2"}}));
}

}  // namespace
}  // namespace mireldon

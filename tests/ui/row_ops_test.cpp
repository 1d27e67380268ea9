// The row commands and the system clipboard against App: what they do to the table, the
// selection, the row clipboard, the history, the status line and the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"

namespace mireldon {
namespace {

// A header "h0", "h1", ... of `width` columns.
Header numbered_header(std::size_t width) {
    // Column c is named "h" followed by c, so a width of 3 gives h0, h1, h2, and a width of 0
    // gives an empty header.
    Header header;
    for (std::size_t c = 0; c < width; ++c) header.push_back("h" + std::to_string(c));
    return header;
}

// `n` rows of `width` cells that name their place: "r3c1".
test::Cells numbered_cells(std::size_t n, std::size_t width, std::string prefix = "r") {
    // Cells are built one inner list per row, in row-major order: numbered_cells(2, 2) gives
    // {r0c0, r0c1}, {r1c0, r1c1}. Another prefix, such as "five", gives five0c2, which lets a test
    // tell pasted rows from the table's own.
    test::Cells cells(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < width; ++c)
            cells[i].push_back(prefix + std::to_string(i) + "c" + std::to_string(c));
    return cells;
}

// The same table as a file read from disk.
LoadedDocument numbered_table(std::size_t n, std::size_t width, std::string prefix = "r") {
    // The fields go in this order: path, header, rows, encoding. The path matches the one loaded()
    // gives, so handing this to apply_loaded_document swaps only the table, as a second file
    // would.
    return {"/data/list.csv", numbered_header(width),
            test::rows_of(numbered_cells(n, width, std::move(prefix))), FileEncoding::Utf8};
}

// The tests below count this App's history from one entry and start with nothing selected, so any
// step they make shows as growth beyond 1.
App loaded(std::size_t n, std::size_t width = 3) {
    return test::app_with_table(numbered_header(width), numbered_cells(n, width),
                                test::TableFile{"/data/list.csv"});
}

// The first cell of every row: which rows stand where.
std::vector<std::string> firsts(const App& app) {
    // Each row is read with cell_or_empty, so a row without a first cell gives an empty string.
    // The tests compare these lists to see where rows ended up after a command.
    std::vector<std::string> out;
    for (const Row& r : app.rows) out.emplace_back(r.cell_or_empty(0));
    return out;
}

// This overload does the same for rows that are not the table, such as the row clipboard.
std::vector<std::string> firsts(const Rows& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.emplace_back(r.cell_or_empty(0));
    return out;
}

using Names = std::vector<std::string>;

TEST(RowOps, CopiedRowsKeepIndexOrderAndPasteAfterTheHighestSelected) {
    App app = loaded(10);
    // The std::set orders the selection, so {7, 2, 5} reads as 2, 5, 7. The row clipboard follows
    // that index order, not the order in which the rows were named.
    app.selected_rows = {7, 2, 5};
    app.anchor_row = 7;
    handle_action(app, Action::CopyRows);
    EXPECT_EQ(firsts(app.row_clipboard), (Names{"r2c0", "r5c0", "r7c0"}));
    EXPECT_FALSE(app.clipboard_from_cut);
    EXPECT_EQ(app.toast_text, "3 行をコピーしました");
    EXPECT_EQ(app.rows.size(), 10u);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{2, 5, 7}));
    EXPECT_EQ(app.anchor_row, 7u);
    // Copying leaves the table unchanged, so the history still holds only its starting entry.
    EXPECT_EQ(app.history.entries.size(), 1u);

    app.selected_rows = {3};
    handle_action(app, Action::PasteRows);
    // With row 3 selected, the three copies go in at indices 4 to 6, right after r3c0. That gives
    // 10 + 3 = 13 rows, and the status line adds the header to count 14.
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r1c0", "r2c0", "r3c0", "r2c0", "r5c0", "r7c0", "r4c0",
                                  "r5c0", "r6c0", "r7c0", "r8c0", "r9c0"}));
    EXPECT_EQ(app.toast_text, "3 行を貼り付けました");
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{3}));
    EXPECT_EQ(app.history.entries.size(), 2u);
    EXPECT_NE(app.status_text.find("総行数：14（ヘッダー含む）"), std::string::npos);

    // Copied rows stay: every paste inserts them again, one undo step each.
    handle_action(app, Action::PasteRows);
    // The second paste gives 13 + 3 = 16 rows. Undoing just this paste brings back 13, which shows
    // that each paste is its own step.
    EXPECT_EQ(app.rows.size(), 16u);
    EXPECT_EQ(app.row_clipboard.size(), 3u);
    EXPECT_EQ(app.history.entries.size(), 3u);
    EXPECT_NE(app.status_text.find("総行数：17"), std::string::npos);
    handle_action(app, Action::Undo);
    EXPECT_EQ(app.rows.size(), 13u);
    EXPECT_TRUE(fake::state().boxes.empty());
}

TEST(RowOps, CutRowsPasteOnce) {
    App app = loaded(10);
    app.selected_rows = {2, 5};
    app.anchor_row = 2;
    handle_action(app, Action::CutRows);
    // Cutting {2, 5} leaves 8 rows, 9 with the header, and clears the selection and the anchor
    // along with those rows. The history gains one entry for the cut.
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r1c0", "r3c0", "r4c0", "r6c0", "r7c0", "r8c0", "r9c0"}));
    EXPECT_TRUE(app.selected_rows.empty());
    EXPECT_FALSE(app.anchor_row.has_value());
    EXPECT_EQ(app.history.entries.size(), 2u);
    EXPECT_TRUE(app.clipboard_from_cut);
    EXPECT_EQ(app.toast_text, "2 行を切り取りました");
    EXPECT_NE(app.status_text.find("総行数：9（ヘッダー含む）"), std::string::npos);

    app.selected_rows = {0};
    handle_action(app, Action::PasteRows);
    // The cut rows go in after the selected row 0, and the clipboard is then emptied, so a cut
    // pastes only once. That gives 8 + 2 = 10 rows, 11 with the header.
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r2c0", "r5c0", "r1c0", "r3c0", "r4c0", "r6c0", "r7c0",
                                  "r8c0", "r9c0"}));
    EXPECT_TRUE(app.row_clipboard.empty());
    EXPECT_FALSE(app.clipboard_from_cut);
    EXPECT_NE(app.status_text.find("総行数：11"), std::string::npos);

    // With the row clipboard now empty, the paste only warns. The rows stay at 10 and the history
    // at 3 entries: the start, the cut and the paste.
    handle_action(app, Action::PasteRows);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    const fake::BoxCall& box = fake::state().boxes[0];
    EXPECT_EQ(box.title, "警告");
    EXPECT_EQ(box.text,
              "クリップボードに行データがありません！先に「行をコピー」または「行を切り取り」を実行"
              "してください。");
    EXPECT_EQ(box.level, platform::BoxLevel::Info);
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(app.rows.size(), 10u);
    EXPECT_EQ(app.history.entries.size(), 3u);
}

TEST(RowOps, WarningsWithoutASelectionChangeNothing) {
    struct Case {
        Action action;
        bool clipboard_filled;
        const char* text;  // null: nothing at all
    };
    const std::vector<Case> cases = {
        {Action::CopyRows, false, "コピーする行を選択してください！"},
        {Action::CutRows, false, "切り取る行を選択してください！"},
        {Action::DeleteRows, false, "削除する行を選択してください！"},
        {Action::PasteRows, true, "貼り付け先の行を選択してください！"},
        // The empty row clipboard is named first.
        {Action::PasteRows, false,
         "クリップボードに行データがありません！先に「行をコピー」または「行を切り取り」を実行して"
         "ください。"},
        {Action::CopyText, false, nullptr},
        {Action::PasteText, false, nullptr},
    };
    for (const Case& c : cases) {
        fake::reset();
        App app = loaded(4);
        // Only a case marked as filled gets one row in its row clipboard. The final check proves
        // that each action leaves that clipboard at its starting size.
        if (c.clipboard_filled) app.row_clipboard = {app.rows[0]};
        // Setting a known system clipboard value lets every case check that neither text action
        // wrote to it. With nothing selected, CopyText and PasteText show no box at all.
        fake::state().clipboard = "before";
        const std::string status = app.status_text;
        handle_action(app, c.action);
        if (c.text) {
            ASSERT_EQ(fake::state().boxes.size(), 1u) << c.text;
            EXPECT_EQ(fake::state().boxes[0].text, c.text);
            EXPECT_EQ(fake::state().boxes[0].title, "警告");
            EXPECT_EQ(fake::state().boxes[0].level, platform::BoxLevel::Info);
        } else {
            EXPECT_TRUE(fake::state().boxes.empty());
        }
        EXPECT_EQ(app.rows.size(), 4u);
        // The single entry is the loaded table's own, so no case may add an undo step.
        EXPECT_EQ(app.history.entries.size(), 1u);
        EXPECT_EQ(app.status_text, status);
        EXPECT_FALSE(app.toast_text.has_value());
        EXPECT_EQ(fake::state().clipboard, "before");
        EXPECT_EQ(app.row_clipboard.size(), c.clipboard_filled ? 1u : 0u);
    }
}

TEST(RowOps, PastedRowsTakeTheHeadersWidth) {
    // One width is below the five copied cells and one is above, so both trimming and padding are
    // exercised.
    for (std::size_t width : {3u, 7u}) {
        fake::reset();
        App app = test::app_with_table(numbered_header(5), numbered_cells(2, 5, "five"),
                                       test::TableFile{"/data/list.csv"});
        app.selected_rows = {0, 1};
        handle_action(app, Action::CopyRows);
        // Another file: the row clipboard is carried over, its rows keep their five cells.
        apply_loaded_document(app, numbered_table(2, width));
        EXPECT_EQ(app.row_clipboard[0].size(), 5u);
        app.selected_rows = {0};
        handle_action(app, Action::PasteRows);
        ASSERT_EQ(app.rows.size(), 4u);
        // Rows 1 and 2 are the pasted ones, placed after the selected row 0. Row i holds copy i -
        // 1, so its third cell is five0c2, then five1c2. With width 3, cells 3 and 4 are dropped;
        // with width 7, cells 5 and 6 are added empty.
        for (std::size_t i : {1u, 2u}) {
            const Row& r = app.rows[i];
            ASSERT_EQ(r.size(), width) << width;
            EXPECT_EQ(r[2], "five" + std::to_string(i - 1) + "c2");
            for (std::size_t c = 5; c < width; ++c) EXPECT_EQ(r[c], "") << width;
        }
    }
}

TEST(RowOps, RowsHiddenByTheFilterAreStillCopiedCutAndDeleted) {
    App app = loaded(4);
    app.rows[1] = app.rows[1].with_cell(2, " ");  // the only row the filter shows
    // Selection indices are table indices, not positions in the filtered view, so rows 0 and 3
    // take part even though the filter hides them.
    app.blank_filter = 2;
    app.selected_rows = {0, 1, 3};
    handle_action(app, Action::CopyRows);
    EXPECT_EQ(firsts(app.row_clipboard), (Names{"r0c0", "r1c0", "r3c0"}));
    handle_action(app, Action::CutRows);
    EXPECT_EQ(firsts(app), (Names{"r2c0"}));
    handle_action(app, Action::Undo);
    app.selected_rows = {0, 3};
    // Queuing Yes lets the delete question pass. With no queued answer, the fake answers No, as
    // DeleteAsksFirst relies on.
    fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
    handle_action(app, Action::DeleteRows);
    EXPECT_EQ(firsts(app), (Names{"r1c0", "r2c0"}));
}

TEST(RowOps, DeleteAsksFirst) {
    App app = loaded(6);
    app.selected_rows = {0, 2, 4};
    app.anchor_row = 2;
    app.row_clipboard = {app.rows[5]};
    handle_action(app, Action::DeleteRows);  // the fake answers No
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    const fake::BoxCall& box = fake::state().boxes[0];
    EXPECT_EQ(box.title, "削除の確認");
    EXPECT_EQ(box.text, "選択した 3 行を削除しますか？");
    EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
    EXPECT_EQ(box.level, platform::BoxLevel::Info);
    // A No changes nothing: the rows, the selection, the history and the toast all stay as they
    // were.
    EXPECT_EQ(app.rows.size(), 6u);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0, 2, 4}));
    EXPECT_EQ(app.history.entries.size(), 1u);
    EXPECT_FALSE(app.toast_text.has_value());

    fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
    handle_action(app, Action::DeleteRows);
    // With Yes, rows 0, 2 and 4 go, leaving 3 rows (4 with the header). The row clipboard holds no
    // deleted row and keeps its one row.
    EXPECT_EQ(firsts(app), (Names{"r1c0", "r3c0", "r5c0"}));
    EXPECT_TRUE(app.selected_rows.empty());
    EXPECT_FALSE(app.anchor_row.has_value());
    EXPECT_EQ(app.history.entries.size(), 2u);
    EXPECT_EQ(app.toast_text, "3 行を削除しました");
    EXPECT_NE(app.status_text.find("総行数：4（ヘッダー含む）"), std::string::npos);
    EXPECT_EQ(app.row_clipboard.size(), 1u);
}

// A selection made from a stale search hit can name rows that are gone.
TEST(RowOps, IndicesBeyondTheLastRow) {
    App app = loaded(3);
    app.selected_rows = {1, 7};
    fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
    handle_action(app, Action::DeleteRows);
    // Both the question and the message count the two selected indices, while only index 1 exists
    // and is removed, leaving r0c0 and r2c0.
    EXPECT_EQ(fake::state().boxes[0].text, "選択した 2 行を削除しますか？");
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r2c0"}));
    EXPECT_EQ(app.toast_text, "2 行を削除しました");

    app.selected_rows = {0, 9};
    handle_action(app, Action::CopyRows);
    // Index 9 is past the end, so only r0c0 is copied, and the message counts that one row.
    EXPECT_EQ(firsts(app.row_clipboard), (Names{"r0c0"}));
    EXPECT_EQ(app.toast_text, "1 行をコピーしました");
    // Pasting after a row that is gone appends at the end of the table.
    handle_action(app, Action::PasteRows);
    // The selection is still {0, 9}. Its highest index, 9, is past the two rows, so the copy lands
    // at index 2.
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r2c0", "r0c0"}));
    app.selected_rows = {2, 5};
    handle_action(app, Action::CutRows);
    EXPECT_EQ(firsts(app), (Names{"r0c0", "r2c0"}));
    // The cut's message counts the one row that was actually taken, since index 5 does not exist.
    EXPECT_EQ(app.toast_text, "1 行を切り取りました");
}

TEST(RowOps, CopyTextIsTabSeparatedVisibleColumns) {
    App app = loaded(4, 3);
    app.rows[2] = Row::from_cells({"a\tb", "x", "line\nbreak"});
    app.rows[3] = Row::from_cells({"short"});  // fewer cells than the header
    // Only visible columns are copied, in column_order, here data columns 0 and 2. Column 1's "x"
    // never reaches the clipboard.
    app.column_order = {0, 2};
    struct Case {
        std::set<std::size_t> selected;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{0, 1}, "r0c0\tr0c2\nr1c0\tr1c2"},
        {{2}, "a\tb\tline\nbreak"},  // copied unchanged, neither quoted nor escaped
        {{3, 1}, "r1c0\tr1c2\nshort\t"},
        {{0, 8}, "r0c0\tr0c2\n"},  // a row that is gone gives an empty line
    };
    // Lines are joined with newlines, with none after the last, and cells with tabs. A missing
    // cell is empty, so the one-cell row comes out as "short" followed by a tab. Rows go in index
    // order, so {3, 1} starts with row 1.
    for (const Case& c : cases) {
        app.selected_rows = c.selected;
        handle_action(app, Action::CopyText);
        EXPECT_EQ(fake::state().clipboard, c.text);
    }
    // With no visible column, each of the two rows gives an empty line, so the clipboard holds
    // only the newline between them.
    app.column_order = {};
    app.selected_rows = {0, 1};
    handle_action(app, Action::CopyText);
    EXPECT_EQ(fake::state().clipboard, "\n");
    // A successful text copy shows neither a toast nor a box.
    EXPECT_FALSE(app.toast_text.has_value());
    EXPECT_TRUE(fake::state().boxes.empty());
}

TEST(RowOps, PasteTextFillsOneCellWithTheWholeText) {
    App app = loaded(4, 3);
    app.column_order = {1, 2};
    app.selected_rows = {3, 1};
    const std::string status = app.status_text;
    fake::state().clipboard = "first\tline\nsecond line\n";
    handle_action(app, Action::PasteText);
    // Of the selection {1, 3}, only row 1 takes the text, in the first visible column, which is
    // data column 1. Row 3 and row 1's other cells stay as loaded. The history gains one step.
    EXPECT_EQ(app.rows[1][1], "first\tline\nsecond line\n");
    EXPECT_EQ(app.rows[1][0], "r1c0");
    EXPECT_EQ(app.rows[3][1], "r3c1");
    EXPECT_EQ(app.history.entries.size(), 2u);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1, 3}));
    EXPECT_EQ(app.status_text, status);
    EXPECT_FALSE(app.toast_text.has_value());

    // Every byte arrives, NUL bytes included.
    fake::state().clipboard = std::string("a\0b\0", 4);
    handle_action(app, Action::PasteText);
    EXPECT_EQ(app.rows[1][1], std::string("a\0b\0", 4));
    fake::state().clipboard = "first\tline\nsecond line\n";

    // A row stored with fewer cells than the header still has the cell.
    app.rows[0] = Row::from_cells({"only"});
    app.selected_rows = {0};
    handle_action(app, Action::PasteText);
    // Writing data column 1 of a one-cell row fills it out to the header's three cells and keeps
    // "only" in cell 0.
    ASSERT_EQ(app.rows[0].size(), 3u);
    EXPECT_EQ(app.rows[0][1], "first\tline\nsecond line\n");
    EXPECT_EQ(app.rows[0][0], "only");
}

// Whatever bytes another program put on the clipboard, the cell gets well-formed text:
// each maximal ill-formed subpart becomes one U+FFFD.
TEST(RowOps, PastedBytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string clipboard;
        std::string cell;
    };
    const Case cases[] = {
        {"ab\xFF\xFE"
         "cd\xC3",
         "ab" + r + r + "cd" + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xC0\x80|\xE0\x80\x80", r + r + "|" + r + r + r},
        {"\xE3\x81"
         "a\xF0\x9F\x98",
         r + "a" + r},
        {"商品\x80", "商品" + r},
        {"商品\U0001F600", "商品\U0001F600"},
        {std::string(600000, 'a') + "\xFF", std::string(600000, 'a') + r},
    };
    for (const Case& c : cases) {
        fake::reset();
        // In a two-column table with row 1 selected, the text goes into row 1, data column 0,
        // which is checked below.
        App app = loaded(2, 2);
        app.selected_rows = {1};
        fake::state().clipboard = c.clipboard;
        handle_action(app, Action::PasteText);
        // Only the first 20 clipboard bytes are printed on failure, which keeps the message for
        // the 600000-byte case short.
        EXPECT_EQ(app.rows[1][0], c.cell) << testing::PrintToString(c.clipboard.substr(0, 20));
        // Each paste counts as one step on top of the loaded table, whether or not any bytes were
        // replaced.
        EXPECT_EQ(app.history.entries.size(), 2u);
    }
}

TEST(RowOps, PasteTextIntoNoCellStillRecordsAStep) {
    App app = loaded(2);
    const Rows before = app.rows;
    fake::state().clipboard = "text";
    app.selected_rows = {5};  // gone
    // Row 5 does not exist, so no cell changes, yet the paste is still recorded as a step.
    handle_action(app, Action::PasteText);
    app.selected_rows = {0};
    app.column_order = {};  // no column visible
    handle_action(app, Action::PasteText);
    EXPECT_EQ(app.rows, before);
    // The count is the start plus one step per paste, 1 + 2 = 3, even though the rows never
    // changed.
    EXPECT_EQ(app.history.entries.size(), 3u);
    handle_action(app, Action::Undo);
    EXPECT_EQ(app.rows, before);
}

// A clipboard that cannot be used is told in a box, and nothing else changes.
TEST(RowOps, ClipboardFailuresAreToldAndChangeNothing) {
    struct Case {
        Action action;
        const char* text;
    };
    for (Case c : {Case{Action::CopyText, "クリップボードにコピーできませんでした"},
                   Case{Action::PasteText, "クリップボードから貼り付けできませんでした"}}) {
        fake::reset();
        App app = loaded(3);
        const Rows before = app.rows;
        app.selected_rows = {0, 2};
        fake::state().clipboard_set_fails = true;  // the copy cannot take the clipboard
        fake::state().clipboard.reset();           // and the paste finds nothing to read
        handle_action(app, c.action);
        ASSERT_EQ(fake::state().boxes.size(), 1u);
        EXPECT_EQ(fake::state().boxes[0].title, "エラー");
        EXPECT_EQ(fake::state().boxes[0].text, c.text);
        EXPECT_EQ(fake::state().boxes[0].level, platform::BoxLevel::Error);
        EXPECT_EQ(app.rows, before);
        // Unlike a paste into no cell, a failed clipboard adds no step.
        EXPECT_EQ(app.history.entries.size(), 1u);
        EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0, 2}));
        // The clipboard was emptied before the action, and the failed copy left it empty.
        EXPECT_FALSE(fake::state().clipboard.has_value());
    }
}

// ---- open edits: written back before rows come or go or the columns change

enum class Slot { InGrid, Window };

// This gives only the text for failure messages, so a case can be told apart by its slot.
const char* name_of(Slot slot) { return slot == Slot::InGrid ? "in-grid" : "editor window"; }

// An edit of row `row`, visible column `col`, with "typed" in it.
void open_typed(App& app, Slot slot, std::size_t row = 2, std::size_t col = 1) {
    // The second field holds the cell's current text, read through column_order, so col is a
    // visible position and must be below column_order.size(). Only the differing "typed" marks the
    // edit as changed; compare the equal texts in UnchangedEditsAddNoStepAndBothEditsAreKept.
    CellEdit edit{"typed", std::string(app.rows[row].cell_or_empty(app.column_order[col])), row,
                  col, false};
    (slot == Slot::InGrid ? app.inline_edit : app.editor_edit) = std::move(edit);
}

// The row whose first cell is `first`.
const Row* row_named(const App& app, const std::string& first) {
    // This follows one row by its first cell after cuts and pastes have moved it. It returns the
    // first match, or nullptr when no row has that first cell.
    for (const Row& r : app.rows)
        if (r.cell_or_empty(0) == first) return &r;
    return nullptr;
}

TEST(RowOps, OpenEditsAreWrittenBackBeforeRowsComeOrGo) {
    const Action actions[] = {Action::CutRows, Action::PasteRows, Action::DeleteRows};
    for (Action action : actions) {
        for (Slot slot : {Slot::InGrid, Slot::Window}) {
            // The action's enum value and the slot name go into every failure message to tell the
            // six runs apart.
            const std::string what = std::to_string(static_cast<int>(action)) + " " + name_of(slot);
            fake::reset();
            App app = loaded(4);
            const Rows as_loaded = app.rows;
            app.row_clipboard = {app.rows[3]};
            app.selected_rows = {0};
            open_typed(app, slot);
            // This answers the delete question. Cut and paste show no box, so for them the queued
            // Yes goes unused.
            fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
            handle_action(app, action);
            EXPECT_FALSE(app.inline_edit || app.editor_edit) << what;
            // Row 2 is looked up by name because cut and delete remove row 0 and paste inserts
            // after it, which shifts the edited row's index.
            ASSERT_NE(row_named(app, "r2c0"), nullptr) << what;
            EXPECT_EQ((*row_named(app, "r2c0"))[1], "typed") << what;
            EXPECT_NE(app.rows.size(), as_loaded.size()) << what;
            // One undo takes the change back, the next the edit.
            ASSERT_EQ(app.history.entries.size(), 3u) << what;
            handle_action(app, Action::Undo);
            // The first undo leaves the loaded table changed only in the edited cell, data column
            // 1 of row 2.
            Rows edited = as_loaded;
            edited[2] = edited[2].with_cell(1, "typed");
            EXPECT_EQ(app.rows, edited) << what;
            handle_action(app, Action::Undo);
            EXPECT_EQ(app.rows, as_loaded) << what;
        }
    }
}

TEST(RowOps, CuttingTheEditedRowCarriesTheTypedText) {
    App app = loaded(4);
    app.selected_rows = {2};
    open_typed(app, Slot::Window);
    // The edit is written into row 2 before the row is cut, so the row clipboard receives "typed"
    // rather than the loaded r2c1.
    handle_action(app, Action::CutRows);
    ASSERT_EQ(app.row_clipboard.size(), 1u);
    EXPECT_EQ(app.row_clipboard[0][1], "typed");
    EXPECT_EQ(row_named(app, "r2c0"), nullptr);
    app.selected_rows = {0};
    handle_action(app, Action::PasteRows);
    // Pasted after row 0, the cut row lands at index 1.
    EXPECT_EQ(app.rows[1][1], "typed");
}

// The edits stay open while the question is asked; a No keeps them as they were.
TEST(RowOps, DeleteAnsweredNoKeepsTheOpenEdits) {
    App app = loaded(4);
    const Rows before = app.rows;
    app.selected_rows = {0};
    // Both slots are open at once, on different cells, to check that the No neither writes back
    // nor closes either of them.
    open_typed(app, Slot::InGrid, 1, 1);
    open_typed(app, Slot::Window, 2, 2);
    handle_action(app, Action::DeleteRows);  // the fake answers No
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    ASSERT_TRUE(app.inline_edit && app.editor_edit);
    EXPECT_EQ(app.inline_edit->text, "typed");
    EXPECT_EQ(app.editor_edit->text, "typed");
    EXPECT_EQ(app.rows, before);
    EXPECT_EQ(app.history.entries.size(), 1u);
}

// An edit that changed nothing is closed without a step; two changed edits are two steps.
TEST(RowOps, UnchangedEditsAddNoStepAndBothEditsAreKept) {
    App app = loaded(4);
    app.selected_rows = {0};
    // The text equals its original, so closing this edit records nothing, and the history holds
    // only the start and the cut.
    app.inline_edit = CellEdit{"r1c1", "r1c1", 1, 1, false};
    handle_action(app, Action::CutRows);
    EXPECT_FALSE(app.inline_edit);
    EXPECT_EQ(app.history.entries.size(), 2u);

    // Assigning a fresh App resets the table, the edits and the history for the second half of the
    // test.
    app = loaded(4);
    app.selected_rows = {0};
    open_typed(app, Slot::InGrid, 1, 1);
    open_typed(app, Slot::Window, 2, 2);
    handle_action(app, Action::CutRows);
    EXPECT_EQ((*row_named(app, "r1c0"))[1], "typed");
    EXPECT_EQ((*row_named(app, "r2c0"))[2], "typed");
    // The count is the start, one step for each written edit, then the cut: 4 in all.
    EXPECT_EQ(app.history.entries.size(), 4u);
}

// The edit is written by the columns it was opened with; the columns are not a step of
// the history, so one undo takes back the edit and the new columns stay.
TEST(RowOps, OpenEditsAreWrittenBackBeforeTheColumnsChange) {
    for (Slot slot : {Slot::InGrid, Slot::Window}) {
        fake::reset();
        App app = loaded(4);
        const Rows as_loaded = app.rows;
        open_typed(app, slot, 2, 1);  // visible position 1: data column 1
        app.column_checks = {true, false, true};
        handle_action(app, Action::ApplyColumns);
        EXPECT_EQ(app.column_order, (std::vector<std::size_t>{0, 2})) << name_of(slot);
        EXPECT_FALSE(app.inline_edit || app.editor_edit);
        // The edit lands in data column 1, the column it was opened on, even though that column is
        // now hidden. Under the new order, visible position 1 would be data column 2, which stays
        // r2c2.
        EXPECT_EQ(app.rows[2][1], "typed") << name_of(slot);
        EXPECT_EQ(app.rows[2][2], "r2c2") << name_of(slot);
        EXPECT_EQ(app.history.entries.size(), 2u);
        handle_action(app, Action::Undo);
        EXPECT_EQ(app.rows, as_loaded);
        EXPECT_EQ(app.column_order, (std::vector<std::size_t>{0, 2}));
    }
    // The same columns again change nothing: the edit stays open.
    App app = loaded(4);
    open_typed(app, Slot::Window);
    // Checking all three columns repeats the current order {0, 1, 2}, so the edit stays open and
    // no step is written.
    app.column_checks = {true, true, true};
    handle_action(app, Action::ApplyColumns);
    EXPECT_TRUE(app.editor_edit);
    EXPECT_EQ(app.history.entries.size(), 1u);
}

// An open edit is the newest change: Undo takes back the typed text first (Redo brings it
// again), and Redo, as after any change made after an undo, has nothing ahead.
TEST(RowOps, UndoAndRedoWriteBackTheOpenEditFirst) {
    for (Slot slot : {Slot::InGrid, Slot::Window}) {
        fake::reset();
        App app = loaded(4);
        const Rows as_loaded = app.rows;
        app.selected_rows = {0};
        handle_action(app, Action::CutRows);
        const Rows after_cut = app.rows;
        open_typed(app, slot, 1, 1);  // row "r2c0" after the cut
        // The open edit is first written as a step and then undone, so the table is back to just
        // after the cut and the edit is closed.
        handle_action(app, Action::Undo);
        EXPECT_FALSE(app.inline_edit || app.editor_edit) << name_of(slot);
        EXPECT_EQ(app.rows, after_cut) << name_of(slot);
        handle_action(app, Action::Undo);
        EXPECT_EQ(app.rows, as_loaded) << name_of(slot);
        // The two redos bring back the cut first, then the typed text.
        handle_action(app, Action::Redo);
        handle_action(app, Action::Redo);
        EXPECT_EQ((*row_named(app, "r2c0"))[1], "typed") << name_of(slot);

        // After an undo, Redo with an edit open keeps the edit and ends the redo steps.
        handle_action(app, Action::Undo);
        handle_action(app, Action::Undo);
        EXPECT_EQ(app.rows, as_loaded);
        open_typed(app, slot, 3, 2);
        // Writing the edit is a new change, which drops the redo steps, so the cut is not redone.
        // The table keeps its 4 rows, and the history holds the start and the edit: 2 entries.
        handle_action(app, Action::Redo);
        EXPECT_EQ(app.rows.size(), 4u) << name_of(slot);
        EXPECT_EQ(app.rows[3][2], "typed") << name_of(slot);
        EXPECT_EQ(app.history.entries.size(), 2u) << name_of(slot);
        handle_action(app, Action::Undo);
        EXPECT_EQ(app.rows, as_loaded) << name_of(slot);
    }
}

// ---- the same through real frames: the user types, then clicks a button

struct Clicking {
    test::FrameDriver driver;
    App app;
    Rows as_loaded;
    // Two frames run so the table has been drawn before any edit is opened.
    Clicking() : app(loaded(4)) {
        as_loaded = app.rows;
        driver.frames(app, 2);
    }
    // Opens an edit on row 2, column 1 as a click would, and types into it; returns the text.
    std::string type(Slot slot, const std::string& typed) {
        const std::string text(app.rows[2][1]);
        (slot == Slot::InGrid ? app.inline_edit : app.editor_edit) =
            CellEdit{text, text, 2, 1, true};
        // Three frames pass before typing, and two after, before the open edit's text is read
        // back.
        driver.frames(app, 3);
        driver.chars(typed);
        driver.frames(app, 2);
        const std::optional<CellEdit>& open =
            slot == Slot::InGrid ? app.inline_edit : app.editor_edit;
        EXPECT_TRUE(open.has_value());
        // The edit's whole text is returned. Callers search it for the typed characters rather
        // than comparing it exactly. It is empty if the edit has closed.
        return open ? open->text : std::string();
    }
};

TEST(RowOpsByClick, TypedTextSurvivesTheRowButtonsAndUndoesInTwoSteps) {
    const char* labels[] = {"行を切り取り", "後ろに貼り付け", "🗑  選択行を削除"};
    for (const char* label : labels) {
        for (Slot slot : {Slot::InGrid, Slot::Window}) {
            const std::string what = std::string(label) + " " + name_of(slot);
            fake::reset();
            Clicking c;
            c.app.selected_rows = {0};
            c.app.row_clipboard = {c.app.rows[3]};
            const std::string typed = c.type(slot, "XY");
            ASSERT_NE(typed.find("XY"), std::string::npos) << what;
            fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
            // The button is clicked by its label through driver frames, so the write-back runs on
            // the button's path rather than a direct handle_action call.
            test::click_item(c.driver, c.app, trace::kind::button, label);
            EXPECT_NE(c.app.rows.size(), 4u) << what;
            EXPECT_FALSE(c.app.inline_edit || c.app.editor_edit) << what;
            ASSERT_NE(row_named(c.app, "r2c0"), nullptr) << what;
            EXPECT_EQ((*row_named(c.app, "r2c0"))[1], typed) << what;
            // The first undo takes back the row change and leaves the typed text in row 2; the
            // second undo restores the loaded table.
            handle_action(c.app, Action::Undo);
            EXPECT_EQ(c.app.rows.size(), 4u) << what;
            EXPECT_EQ(c.app.rows[2][1], typed) << what;
            handle_action(c.app, Action::Undo);
            EXPECT_EQ(c.app.rows, c.as_loaded) << what;
        }
    }
}

TEST(RowOpsByClick, TypedTextSurvivesApplyingTheColumns) {
    for (Slot slot : {Slot::InGrid, Slot::Window}) {
        fake::reset();
        Clicking c;
        const std::string typed = c.type(slot, "XY");
        test::click_item(c.driver, c.app, trace::kind::button, "表示列設定");
        ASSERT_TRUE(c.app.show_columns_dialog) << name_of(slot);
        // The checks are set on App directly; only the apply button goes through a frame.
        c.app.column_checks = {true, false, true};
        test::click_item(c.driver, c.app, trace::kind::button, "適用");
        EXPECT_EQ(c.app.column_order, (std::vector<std::size_t>{0, 2})) << name_of(slot);
        EXPECT_FALSE(c.app.inline_edit || c.app.editor_edit) << name_of(slot);
        EXPECT_EQ(c.app.rows[2][1], typed) << name_of(slot);
        // A single undo suffices here because the columns are not a step, so it takes back only
        // the written edit.
        handle_action(c.app, Action::Undo);
        EXPECT_EQ(c.app.rows, c.as_loaded) << name_of(slot);
    }
}

}  // namespace
}  // namespace mireldon

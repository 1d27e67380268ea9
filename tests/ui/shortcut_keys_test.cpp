// Ctrl+Z, Ctrl+Y, Ctrl+V and Ctrl+A typed into a text field of the window act on that
// field, never on the table behind it; Ctrl+C copies the field's selected text, and with
// nothing selected in the field the selected rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"

namespace mireldon {
namespace {

// Three rows, the first cut: one step to undo, and the row clipboard holds a row.
App cut_once_app() {
    App app = test::app_with_table({"code", "name"}, {{"001", "a"}, {"002", "b"}, {"003", "c"}},
                                   test::TableFile{});
    app.selected_rows = {0};
    handle_action(app, Action::CutRows);
    return app;
}

// What the table side holds.
struct TableSide {
    std::vector<std::string> codes;
    std::set<std::size_t> selected;
    std::size_t history_size, history_cursor;

    bool operator==(const TableSide&) const = default;
};

TableSide table_side(const App& app) {
    TableSide t{{}, app.selected_rows, app.history.entries.size(), app.history.cursor};
    for (const Row& r : app.rows) t.codes.emplace_back(r.cell_or_empty(0));
    return t;
}

void ctrl_tap(test::FrameDriver& d, App& app, ImGuiKey key) {
    d.key(ImGuiMod_Ctrl, true);
    test::tap(d, app, key);
    d.key(ImGuiMod_Ctrl, false);
    d.frame(app);
}

TEST(TextFieldKeys, TheSearchFieldKeepsItsOwnUndoPasteCopyAndSelectAll) {
    test::FrameDriver d;
    App app = cut_once_app();
    test::click_item(d, app, trace::kind::button, "🔍  検索");
    d.frames(app, 2);
    d.chars("0");
    d.frames(app, 2);
    ASSERT_EQ(app.search_query, "0");
    app.selected_rows = {1};
    const TableSide before = table_side(app);

    fake::state().clipboard = "渋谷";
    ctrl_tap(d, app, ImGuiKey_V);
    EXPECT_EQ(app.search_query, "0渋谷");
    ctrl_tap(d, app, ImGuiKey_Z);
    EXPECT_EQ(app.search_query, "0");
    ctrl_tap(d, app, ImGuiKey_Y);
    EXPECT_EQ(app.search_query, "0渋谷");
    // Each change of the query empties the selection, as typing does; the rows and the
    // history are the table's own.
    EXPECT_EQ(app.rows.size(), 2u);
    EXPECT_EQ(app.history.entries.size(), before.history_size);
    EXPECT_EQ(app.history.cursor, before.history_cursor);

    app.selected_rows = {1};
    const TableSide selected = table_side(app);
    ctrl_tap(d, app, ImGuiKey_A);
    ctrl_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard, "0渋谷");  // the field's text, not the row
    EXPECT_EQ(table_side(app), selected);
    d.chars("x");  // replaces the text Ctrl+A selected
    d.frames(app, 2);
    EXPECT_EQ(app.search_query, "x");
    EXPECT_TRUE(fake::state().boxes.empty());
}

TEST(TextFieldKeys, TheFontSizeFieldKeepsItsOwnUndoPasteCopyAndSelectAll) {
    test::FrameDriver d;
    App app = cut_once_app();
    app.selected_rows = {1};
    const TableSide before = table_side(app);
    test::click_item(d, app, trace::kind::field, app.font_size_text);

    ctrl_tap(d, app, ImGuiKey_A);
    ctrl_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard, "12");
    fake::state().clipboard = "18";
    ctrl_tap(d, app, ImGuiKey_V);
    EXPECT_EQ(app.font_size_text, "18");
    // The field's undo takes back the paste, then the selected text it replaced.
    ctrl_tap(d, app, ImGuiKey_Z);
    ctrl_tap(d, app, ImGuiKey_Z);
    EXPECT_EQ(app.font_size_text, "12");
    EXPECT_EQ(table_side(app), before);
    EXPECT_TRUE(fake::state().boxes.empty());
}

// Ctrl held down a frame before the key, as a hand presses them.
void ctrl_then_tap(test::FrameDriver& d, App& app, ImGuiKey key) {
    d.key(ImGuiMod_Ctrl, true);
    d.frame(app);
    test::tap(d, app, key);
    d.key(ImGuiMod_Ctrl, false);
    d.frame(app);
}

// What the text fields hand to the clipboard; the row commands bypass this.
std::vector<std::string> field_copies;

void record_field_copies() {
    field_copies.clear();
    static void (*forward)(ImGuiContext*, const char*) = nullptr;
    ImGuiPlatformIO& io = ImGui::GetPlatformIO();
    forward = io.Platform_SetClipboardTextFn;
    io.Platform_SetClipboardTextFn = [](ImGuiContext* c, const char* text) {
        field_copies.emplace_back(text);
        forward(c, text);
    };
}

App found_rows_app() {
    return test::app_with_table(
        {"code", "name"},
        {{"001", "a"}, {"002", "b"}, {"003", "c"}, {"004", "zqx"}, {"005", "b zqx"}},
        test::TableFile{});
}

TEST(TextFieldKeys, InTheSearchFieldCtrlCCopiesTheFoundRowUnlessTextIsSelected) {
    test::FrameDriver d;
    record_field_copies();
    App app = found_rows_app();
    test::click_item(d, app, trace::kind::button, "🔍  検索");
    d.frames(app, 2);
    d.chars("zqx");
    d.frames(app, 2);
    test::tap(d, app, ImGuiKey_Enter);
    ASSERT_EQ(app.selected_rows, (std::set<std::size_t>{3}));
    ctrl_then_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard.value_or("(none)"), "004\tzqx");
    test::tap(d, app, ImGuiKey_Enter);
    ASSERT_EQ(app.selected_rows, (std::set<std::size_t>{4}));
    ctrl_then_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard.value_or("(none)"), "005\tb zqx");
    EXPECT_EQ(field_copies, std::vector<std::string>{});  // the field let both presses go

    ctrl_tap(d, app, ImGuiKey_A);
    ctrl_then_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard.value_or("(none)"), "zqx");
    EXPECT_EQ(field_copies, std::vector<std::string>{"zqx"});
    EXPECT_EQ(app.search_query, "zqx");
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{4}));  // Ctrl+A stayed in the field
    EXPECT_TRUE(fake::state().boxes.empty());
}

TEST(TextFieldKeys, InTheFontSizeFieldCtrlCCopiesTheSelectedRowsUnlessTextIsSelected) {
    test::FrameDriver d;
    record_field_copies();
    App app = found_rows_app();
    app.selected_rows = {1, 3};
    test::click_item(d, app, trace::kind::field, app.font_size_text);
    ctrl_then_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard.value_or("(none)"), "002\tb\n004\tzqx");
    EXPECT_EQ(field_copies, std::vector<std::string>{});

    ctrl_tap(d, app, ImGuiKey_A);
    ctrl_then_tap(d, app, ImGuiKey_C);
    EXPECT_EQ(fake::state().clipboard.value_or("(none)"), "12");
    EXPECT_EQ(field_copies, std::vector<std::string>{"12"});
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1, 3}));
    EXPECT_TRUE(fake::state().boxes.empty());
}

// Away from a text field the same keys are the table's again.
TEST(TextFieldKeys, OutsideAFieldTheKeysReachTheTable) {
    test::FrameDriver d;
    App app = cut_once_app();
    d.frames(app, 2);
    ctrl_tap(d, app, ImGuiKey_Z);
    EXPECT_EQ(app.rows.size(), 3u);
    ctrl_tap(d, app, ImGuiKey_A);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace mireldon

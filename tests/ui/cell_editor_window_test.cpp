// The cell editor window in real frames: its sizes from the main window and the font
// size, its keys, its hint line and buttons, and the focus it takes once.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw_data_util.h"
#include "grid_test_util.h"
#include "ui/palette.h"
#include "ui/windows/dialogs.h"

namespace mireldon {
namespace {

using grid_test::drawn;

constexpr const char* usage_hint =
    "複数行テキストを編集\u3000\u00B7\u3000Ctrl+Enter で保存\u3000\u00B7\u3000Esc でキャンセル";
// Shown instead of the usage hint when the text contains HTML.
constexpr const char* html_hint =
    "HTMLコンテンツを検出しました。「プレビュー」をクリックしてブラウザで確認できます";
// Shown when the text holds a web address but no HTML.
constexpr const char* url_hint =
    "URLを検出しました。「プレビュー」をクリックしてブラウザで開けます";

// A main window of a given size with a two-row table. Setting editor_edit on the app opens the
// editor in the following frames.
struct Window {
    test::FrameDriver driver;
    App app;

    // driver is declared before app, so it is constructed first. The main window size goes to the
    // driver and the font size goes into the app.
    explicit Window(ImVec2 main = ImVec2(1280, 760), float font_size = 12.0f)
        : driver(main.x, main.y), app(make(font_size)) {}
    // Row 0, column 1 holds the two-line text that most edits below start from.
    App make(float font_size) {
        App a =
            test::app_with_table({"code", "description"}, {{"A1", "one\ntwo"}, {"B2", "plain"}});
        a.font_size = font_size;
        return a;
    }
    // Opens on row 0, column 1 with the same string in both text fields, and focus sets
    // focus_pending. Three frames let the window size itself and take the focus if asked.
    void open(std::string text, bool focus = true) {
        app.editor_edit = CellEdit{text, text, 0, 1, focus};
        driver.frames(app, 3);
    }
    const trace::Drawn* window() const {
        return trace::find(trace::kind::window, "セル内容を編集");
    }
    // Records a failure and returns a zero size when the window was not drawn.
    ImVec2 window_size() const {
        const trace::Drawn* w = window();
        EXPECT_NE(w, nullptr);
        return w ? ImVec2(w->max.x - w->min.x, w->max.y - w->min.y) : ImVec2(0, 0);
    }
    void press(std::initializer_list<ImGuiKey> keys) {
        for (ImGuiKey k : keys) driver.key(k, true);
        driver.frame(app);
    }
    void release(std::initializer_list<ImGuiKey> keys) {
        for (ImGuiKey k : keys) driver.key(k, false);
        driver.frame(app);
    }
    // The window's buttons, left to right.
    std::vector<std::string> buttons() const {
        std::vector<trace::Drawn> in;
        const trace::Drawn* w = window();
        // A button belongs to the window only when its box lies wholly inside the window's box.
        for (const trace::Drawn& b : drawn(trace::kind::button))
            if (w && b.min.x >= w->min.x && b.max.x <= w->max.x && b.min.y >= w->min.y &&
                b.max.y <= w->max.y)
                in.push_back(b);
        std::sort(in.begin(), in.end(),
                  [](const trace::Drawn& a, const trace::Drawn& b) { return a.min.x < b.min.x; });
        std::vector<std::string> out;
        for (const trace::Drawn& b : in) out.push_back(b.text);
        return out;
    }
    // Drags the bottom-right corner by `by` in a few steps.
    void drag_corner(ImVec2 by) {
        const trace::Drawn* w = window();
        ASSERT_NE(w, nullptr);
        // Three points in from the corner, inside the resize grip.
        const ImVec2 from(w->max.x - 3.0f, w->max.y - 3.0f);
        driver.mouse_move(from);
        driver.frame(app);
        driver.mouse_button(0, true);
        driver.frame(app);
        // Four equal steps, each a frame, so the resize follows the pointer.
        for (int i = 1; i <= 4; ++i) {
            driver.mouse_move(ImVec2(from.x + by.x * i / 4, from.y + by.y * i / 4));
            driver.frame(app);
        }
        driver.mouse_button(0, false);
        // Two frames after the release let the window settle at its new size.
        driver.frames(app, 2);
    }
};

TEST(CellEditorWindow, SizesFollowTheMainWindowAndTheFontSize) {
    struct Case {
        ImVec2 main;
        float font_size;
        ImVec2 size;
    };
    // The rows fit width = clamp(0.45 × main width, 480, 900) and height = clamp(0.5 × main
    // height, 340, 600), whatever the font size. For example, 1280 × 760 gives 576 × 380, and 960
    // × 480 raises 432 × 240 to 480 × 340.
    const std::vector<Case> cases = {
        {{1280, 760}, 12, {576, 380}},  {{1920, 1080}, 12, {864, 540}},
        {{2560, 1440}, 12, {900, 600}}, {{960, 480}, 12, {480, 340}},
        {{1280, 760}, 24, {576, 380}},  {{1920, 1080}, 24, {864, 540}},
        {{2560, 1440}, 24, {900, 600}}, {{960, 480}, 24, {480, 340}},
    };
    for (const Case& c : cases) {
        // A fresh fake state for every case, so no earlier size carries over.
        fake::reset();
        Window w(c.main, c.font_size);
        w.open("one\ntwo");
        const ImVec2 size = w.window_size();
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.main.x << " " << c.font_size;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.main.x << " " << c.font_size;
        // Centred on the main window.
        const trace::Drawn* win = w.window();
        EXPECT_FLOAT_EQ(win->min.x + size.x * 0.5f, c.main.x * 0.5f);
        EXPECT_FLOAT_EQ(win->min.y + size.y * 0.5f, c.main.y * 0.5f);
        // The button row sits at the bottom inside the 16-point margin; the field spans
        // the width between the margins and ends 8 points above the buttons.
        const trace::Drawn* save = trace::find(trace::kind::button, "保存（Ctrl+Enter）");
        const trace::Drawn* field = trace::find(trace::kind::editor_text, "one\ntwo");
        ASSERT_TRUE(save && field);
        EXPECT_FLOAT_EQ(save->max.x, win->max.x - 16.0f);
        // The button height follows the font size: 12 gives 28 and 24 gives 38.
        EXPECT_FLOAT_EQ(save->max.y - save->min.y, std::max(c.font_size + 14.0f, 28.0f));
        EXPECT_FLOAT_EQ(save->min.y - field->max.y, 8.0f);
        EXPECT_LE(save->max.y, win->max.y - 16.0f);
        // The row may end up to 2 points above the margin but never past it.
        EXPECT_GE(save->max.y, win->max.y - 16.0f - 2.0f);
        EXPECT_FLOAT_EQ(field->min.x, win->min.x + 16.0f);
        EXPECT_FLOAT_EQ(field->max.x, win->max.x - 16.0f);
        // The hint's box of max(s + 6, 20), or of its lines where it wraps to the window's
        // width, and 6 points stand above the field.
        const trace::Drawn* hint = trace::find(trace::kind::label, usage_hint);
        ASSERT_NE(hint, nullptr);
        const float hint_box =
            std::max(std::max(c.font_size + 6.0f, 20.0f), hint->max.y - hint->min.y);
        EXPECT_FLOAT_EQ(field->min.y - hint->min.y, hint_box + 6.0f);
        EXPECT_LE(hint->max.x, win->max.x - 16.0f);
        EXPECT_FLOAT_EQ(hint->size, c.font_size);
    }
}

TEST(CellEditorWindow, ShrinksToItsMinimumAndGrowsNoLargerThanItsDefault) {
    for (float s : {12.0f, 24.0f}) {
        fake::reset();
        Window w(ImVec2(1280, 760), s);
        w.open("one\ntwo");
        w.drag_corner(ImVec2(-600, -500));
        ImVec2 size = w.window_size();
        // 400 wide, or as wide as the buttons where they need more, at 24.
        const trace::Drawn* save = trace::find(trace::kind::button, "保存（Ctrl+Enter）");
        const trace::Drawn* cancel = trace::find(trace::kind::button, "キャンセル");
        ASSERT_TRUE(save && cancel);
        // At 12 the minimum width is 400. At 24 the buttons plus the two 16-point margins may need
        // more.
        EXPECT_FLOAT_EQ(size.x, std::max(400.0f, save->max.x - cancel->min.x + 32.0f)) << s;
        EXPECT_GE(cancel->min.x, w.window()->min.x + 16.0f) << s;
        // The hint's box, the buttons and 172, where the hint's box takes as many lines as
        // the hint wraps to (one line: 220 at 12, 30 + 38 + 172 at 24).
        const trace::Drawn* hint = trace::find(trace::kind::label, usage_hint);
        ASSERT_NE(hint, nullptr);
        const float hint_box = std::max(std::max(s + 6.0f, 20.0f), hint->max.y - hint->min.y);
        EXPECT_FLOAT_EQ(size.y, hint_box + std::max(s + 14.0f, 28.0f) + 172.0f) << s;
        EXPECT_LE(save->max.y, w.window()->max.y - 16.0f) << s;
        // The field keeps at least 80 points.
        const trace::Drawn* field = trace::find(trace::kind::editor_text, "one\ntwo");
        ASSERT_NE(field, nullptr);
        EXPECT_GE(field->max.y - field->min.y, 80.0f);
        // Dragging far outward stops at the default size for 1280 × 760, at both font sizes.
        w.drag_corner(ImVec2(900, 900));
        size = w.window_size();
        EXPECT_FLOAT_EQ(size.x, 576.0f) << s;
        EXPECT_FLOAT_EQ(size.y, 380.0f) << s;
    }
}

// Every opening takes its size from the main window of that moment, whatever size an
// earlier edit had; a size the user drags lasts while the edit stays open.
TEST(CellEditorWindow, EachOpeningTakesItsSizeFromTheMainWindow) {
    // Starts in a small main window, so the first opening uses the 480 × 340 floor.
    Window w(ImVec2(960, 480));
    // Escape ends the edit, and the window is gone once the key is released.
    const auto close = [&] {
        w.press({ImGuiKey_Escape});
        w.release({ImGuiKey_Escape});
        ASSERT_FALSE(w.app.editor_edit.has_value());
        ASSERT_EQ(w.window(), nullptr);
    };
    const auto expect_size = [&](ImVec2 size, const char* when) {
        EXPECT_FLOAT_EQ(w.window_size().x, size.x) << when;
        EXPECT_FLOAT_EQ(w.window_size().y, size.y) << when;
    };
    w.open("one\ntwo");
    expect_size(ImVec2(480, 340), "in 960 x 480");
    close();
    // The main window grows while no edit is open, and two frames take the new size.
    w.driver.resize(ImVec2(1280, 760));
    w.driver.frames(w.app, 2);
    w.open("one\ntwo");
    expect_size(ImVec2(576, 380), "in 1280 x 760");
    w.drag_corner(ImVec2(-100, -60));
    const ImVec2 dragged = w.window_size();
    EXPECT_LT(dragged.x, 576);
    EXPECT_LT(dragged.y, 380);
    w.driver.frames(w.app, 10);
    expect_size(dragged, "while open");
    close();
    w.open("one\ntwo");
    expect_size(ImVec2(576, 380), "opened again");
}

// The edit is opened without focus, so the keys reach the window's own handling and not the text
// field. The history holds one entry before the edit and two after a commit.
TEST(CellEditorWindow, CtrlEnterAndEscapeEndTheEditWithoutTheFocus) {
    struct Case {
        const char* what;
        std::vector<ImGuiKey> keys;
        bool ends, committed;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Enter commits", {ImGuiKey_LeftCtrl, ImGuiMod_Ctrl, ImGuiKey_Enter}, true, true},
        {"Ctrl with the keypad's Enter",
         {ImGuiKey_LeftCtrl, ImGuiMod_Ctrl, ImGuiKey_KeypadEnter},
         true,
         true},
        {"Escape cancels", {ImGuiKey_Escape}, true, false},
        {"both in one frame: only the commit",
         {ImGuiKey_Escape, ImGuiKey_LeftCtrl, ImGuiMod_Ctrl, ImGuiKey_Enter},
         true,
         true},
        {"Enter alone does nothing without the focus", {ImGuiKey_Enter}, false, false},
    };
    for (const Case& c : cases) {
        fake::reset();
        Window w;
        w.open("one\ntwo", false);
        // The text is changed directly, so a commit and a cancel can be told apart by the table's
        // cell.
        w.app.editor_edit->text = "changed";
        w.driver.frame(w.app);
        ASSERT_NE(w.window(), nullptr) << c.what;
        for (ImGuiKey k : c.keys) w.driver.key(k, true);
        w.driver.frame(w.app);
        EXPECT_EQ(w.window() == nullptr, c.ends) << c.what;  // not drawn in that frame
        EXPECT_EQ(w.app.editor_edit.has_value(), !c.ends) << c.what;
        EXPECT_EQ(w.app.rows[0][1], c.committed ? "changed" : "one\ntwo") << c.what;
        EXPECT_EQ(w.app.history.entries.size(), c.committed ? 2u : 1u) << c.what;
        // Releasing the keys must not bring the window back.
        for (ImGuiKey k : c.keys) w.driver.key(k, false);
        w.driver.frames(w.app, 2);
        EXPECT_EQ(w.window() == nullptr, c.ends) << c.what;
    }
}

// Opened with focus, the field takes the focus and focus_pending is cleared. Typed characters land
// in the field, and Enter inserts a line break instead of committing, so the text grows by an x
// and a newline and no action is queued.
TEST(CellEditorWindow, TheFieldTakesTheFocusOnceAndEnterBreaksTheLine) {
    Window w;
    w.open("one\ntwo");
    EXPECT_FALSE(w.app.editor_edit->focus_pending);
    w.driver.chars("x");
    w.driver.frame(w.app);
    w.press({ImGuiKey_Enter});
    w.release({ImGuiKey_Enter});
    ASSERT_TRUE(w.app.editor_edit.has_value());
    EXPECT_EQ(w.app.editor_edit->text.size(), std::string("one\ntwo").size() + 2);
    EXPECT_NE(w.app.editor_edit->text.find('x'), std::string::npos);
    EXPECT_EQ(std::count(w.app.editor_edit->text.begin(), w.app.editor_edit->text.end(), '\n'), 2);
    EXPECT_TRUE(w.app.actions.empty());
    EXPECT_EQ(w.app.rows[0][1], "one\ntwo");

    // A click on the hint line takes the focus away; it is not taken back.
    const trace::Drawn* hint = trace::find(trace::kind::label, usage_hint);
    ASSERT_NE(hint, nullptr);
    w.driver.click(w.app, grid_test::centre(*hint));
    w.driver.frames(w.app, 2);
    const std::string before = w.app.editor_edit->text;
    w.driver.chars("y");
    w.driver.frames(w.app, 2);
    EXPECT_EQ(w.app.editor_edit->text, before);

    // An edit opened anew asks again.
    w.app.editor_edit = CellEdit{"new\ncell", "new\ncell", 1, 1, true};
    w.driver.frames(w.app, 3);
    w.driver.chars("z");
    w.driver.frame(w.app);
    EXPECT_NE(w.app.editor_edit->text.find('z'), std::string::npos);
}

// The framed area's outline lies over the field's white fill, where it can be seen.
TEST(CellEditorWindow, TheOutlineIsDrawnOverTheField) {
    Window w;
    w.open("one\ntwo", false);
    const trace::Drawn* field = trace::find(trace::kind::editor_text, "one\ntwo");
    ASSERT_NE(field, nullptr);
    draw_test::Box area;
    area.add(field->min);
    area.add(field->max);
    // The checks need the last white draw in the field's area to come before the first grey one.
    const draw_test::Span fill = draw_test::drawn_span(palette::white, area);
    const draw_test::Span outline = draw_test::drawn_span(palette::line_gray, area);
    ASSERT_TRUE(fill.last.found());
    ASSERT_TRUE(outline.first.found());
    EXPECT_TRUE(fill.last.before(outline.first));
}

// In a narrow window the hint takes further lines, whole, and the field what is left;
// the buttons stay whole.
TEST(CellEditorWindow, TheHintWrapsToTheWindowsWidth) {
    for (float size : {12.0f, 24.0f}) {
        fake::reset();
        Window w(ImVec2(960, 480), size);
        // In a 960 × 480 main window the editor is 480 wide, and the longer HTML hint is expected
        // to take more than one line at both sizes.
        w.open("<p>商品説明</p>", false);
        const trace::Drawn* win = w.window();
        const trace::Drawn* hint = trace::find(trace::kind::label, html_hint);
        const trace::Drawn* field = trace::find(trace::kind::editor_text, "<p>商品説明</p>");
        const trace::Drawn* save = trace::find(trace::kind::button, "保存（Ctrl+Enter）");
        ASSERT_TRUE(win && hint && field && save);
        // The hint's ink is read in the secondary text colour from the window's own draw list,
        // which is found by its full ### ID.
        const draw_test::Box ink = draw_test::window_text_ink("セル内容を編集###cell_editor_window",
                                                              palette::text_secondary);
        const std::vector<draw_test::Box> glyphs = draw_test::glyph_quads(
            *toolkit::window_draw_list("セル内容を編集###cell_editor_window"),
            palette::text_secondary);
        // Every character drawn, none past the window's inner edge.
        EXPECT_EQ(static_cast<int>(glyphs.size()), draw_test::inked_characters(html_hint)) << size;
        EXPECT_LE(ink.max.x, win->max.x - 16.0f) << size;
        EXPECT_GT(ink.max.y - ink.min.y, 1.5f * size) << size;  // more than one line
        EXPECT_LE(ink.max.y, field->min.y - 6.0f) << size;
        EXPECT_FLOAT_EQ(save->min.y - field->max.y, 8.0f) << size;
        EXPECT_LE(save->max.y, win->max.y - 16.0f) << size;
        // The window is never narrower than its three buttons.
        const trace::Drawn* preview = trace::find(trace::kind::button, "プレビュー");
        ASSERT_NE(preview, nullptr);
        EXPECT_GE(preview->min.x, win->min.x + 16.0f) << size;
    }
}

// The shortcut is off while an edit is open: Ctrl+A selects the field's text, and what
// is typed next replaces it.
TEST(CellEditorWindow, CtrlASelectsTheWholeText) {
    Window w;
    w.open("one\ntwo");
    // Ctrl is held through the A press and released after it.
    w.press({ImGuiKey_LeftCtrl, ImGuiMod_Ctrl});
    w.press({ImGuiKey_A});
    w.release({ImGuiKey_A});
    w.release({ImGuiMod_Ctrl, ImGuiKey_LeftCtrl});
    w.driver.chars("x");
    w.driver.frames(w.app, 2);
    ASSERT_TRUE(w.app.editor_edit.has_value());
    // Only the typed character remains, and the shortcut selected no table row.
    EXPECT_EQ(w.app.editor_edit->text, "x");
    EXPECT_TRUE(w.app.selected_rows.empty());
}

TEST(CellEditorWindow, PlainTextShowsTheUsageHintAndNoPreview) {
    Window w;
    w.open("one\ntwo");
    EXPECT_NE(trace::find(trace::kind::label, usage_hint), nullptr);
    // Plain text gives two buttons, cancel then save.
    EXPECT_EQ(w.buttons(), (std::vector<std::string>{"キャンセル", "保存（Ctrl+Enter）"}));
    const trace::Drawn* save = trace::find(trace::kind::button, "保存（Ctrl+Enter）");
    const trace::Drawn* cancel = trace::find(trace::kind::button, "キャンセル");
    EXPECT_FLOAT_EQ(save->min.x - cancel->max.x, 8.0f);
    EXPECT_FLOAT_EQ(save->min.y, cancel->min.y);
    EXPECT_EQ(save->color, palette::white);           // primary
    EXPECT_EQ(cancel->color, palette::text_primary);  // secondary
}

TEST(CellEditorWindow, TheHintAndThePreviewButtonFollowTheText) {
    struct Case {
        const char* what;
        std::string text;
        const char* hint;
        bool preview;
    };
    const std::vector<Case> cases = {
        {"HTML", "<p>商品説明</p>", html_hint, true},
        {"a web address", "\nhttps://example.com/item\n説明", url_hint, true},
        {"HTML before a web address", "https://example.com/\n<br>", html_hint, true},
        {"two plain lines", "一行目\n二行目", usage_hint, false},
    };
    // One fixture is reused. open replaces editor_edit, so the hint and buttons follow each new
    // text, and HTML wins over a web address when both appear.
    Window w;
    for (const Case& c : cases) {
        w.open(c.text, false);
        EXPECT_NE(trace::find(trace::kind::label, c.hint), nullptr) << c.what;
        const std::vector<std::string> with = {"プレビュー", "キャンセル", "保存（Ctrl+Enter）"};
        const std::vector<std::string> without = {"キャンセル", "保存（Ctrl+Enter）"};
        EXPECT_EQ(w.buttons(), c.preview ? with : without) << c.what;
    }
    // The last case was plain text, so no preview button is left after the loop.
    const trace::Drawn* preview = trace::find(trace::kind::button, "プレビュー");
    const trace::Drawn* cancel = trace::find(trace::kind::button, "キャンセル");
    EXPECT_EQ(preview, nullptr);
    // A lone tag counts as HTML. The preview button then sits 8 points left of cancel and uses the
    // secondary look.
    w.open("<br>", false);
    preview = trace::find(trace::kind::button, "プレビュー");
    cancel = trace::find(trace::kind::button, "キャンセル");
    ASSERT_TRUE(preview && cancel);
    EXPECT_FLOAT_EQ(cancel->min.x - preview->max.x, 8.0f);
    EXPECT_EQ(preview->color, palette::text_primary);  // secondary
}

// The usage hint shows until a tag is typed. The characters reach the field in the first frame,
// and the hint changes on the frame after.
TEST(CellEditorWindow, TypingATagBringsTheHtmlHintAndThePreview) {
    Window w;
    w.open("line one\nline two");
    EXPECT_NE(trace::find(trace::kind::label, usage_hint), nullptr);
    w.driver.chars("<br>");
    w.driver.frame(w.app);
    ASSERT_NE(w.app.editor_edit->text.find("<br>"), std::string::npos);
    w.driver.frame(w.app);
    EXPECT_NE(trace::find(trace::kind::label, html_hint), nullptr);
    EXPECT_EQ(trace::find(trace::kind::label, usage_hint), nullptr);
    ASSERT_NE(trace::find(trace::kind::button, "プレビュー"), nullptr);

    // The preview opens the page and leaves the edit open.
    const trace::Drawn* preview = trace::find(trace::kind::button, "プレビュー");
    const test::TempFolder temp;
    w.driver.click(w.app, grid_test::centre(*preview));
    ASSERT_EQ(fake::state().opened_urls.size(), 1u);
    EXPECT_TRUE(fake::state().opened_urls[0].starts_with("file:///"));
    ASSERT_TRUE(w.app.editor_edit.has_value());
    EXPECT_NE(w.window(), nullptr);
    EXPECT_EQ(w.app.rows[0][1], "one\ntwo");
}

// Clicking either button ends the edit at once. Save writes the edited text to row 0, column 1,
// cancel leaves the cell alone, and the next frame draws no window.
TEST(CellEditorWindow, ItsButtonsAppendTheirActions) {
    struct Case {
        const char* label;
        bool committed;
    };
    for (const Case& c : {Case{"保存（Ctrl+Enter）", true}, Case{"キャンセル", false}}) {
        fake::reset();
        Window w;
        w.open("one\ntwo", false);
        w.app.editor_edit->text = "edited";
        w.driver.frame(w.app);
        const trace::Drawn* b = trace::find(trace::kind::button, c.label);
        ASSERT_NE(b, nullptr) << c.label;
        w.driver.click(w.app, grid_test::centre(*b));
        EXPECT_FALSE(w.app.editor_edit.has_value()) << c.label;
        EXPECT_EQ(w.app.rows[0][1], c.committed ? "edited" : "one\ntwo") << c.label;
        w.driver.frame(w.app);
        EXPECT_EQ(w.window(), nullptr) << c.label;
    }
}

TEST(CellEditorWindow, TheGridTakesNoClicksWhileItIsOpen) {
    Window w;
    w.driver.frames(w.app, 2);
    const trace::Drawn* b2 = trace::find(trace::kind::cell, "B2");
    ASSERT_NE(b2, nullptr);
    // Aims just inside cell B2's left edge, on a different row from the one being edited.
    const ImVec2 at(b2->min.x + 2.0f, grid_test::centre_y(*b2));
    w.open("one\ntwo", false);
    w.driver.click(w.app, at);
    // 0.6 seconds pass between the clicks, longer than a 0.5-second double-click time, so they
    // count as two single clicks.
    w.driver.frame(w.app, 0.6f);
    w.driver.click(w.app, at);
    // Neither click reached the grid: there is no selection and no inline edit, and the editor
    // still edits row 0.
    EXPECT_TRUE(w.app.selected_rows.empty());
    EXPECT_FALSE(w.app.inline_edit.has_value());
    ASSERT_TRUE(w.app.editor_edit.has_value());
    EXPECT_EQ(w.app.editor_edit->row, 0u);
}

}  // namespace
}  // namespace mireldon

// The search window through real frames: opening, typing, stepping with Enter and the
// buttons, closing, and the query field keeping the keyboard focus.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/palette.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/windows/dialogs.h"

namespace mireldon {
namespace {

ImVec2 centre(const trace::Drawn* d) {
    return ImVec2((d->min.x + d->max.x) / 2, (d->min.y + d->max.y) / 2);
}

// "abc" stands, ignoring case, in three cells: (0, 0), (1, 1) and (3, 0).
App list_app() {
    return test::app_with_table({"name", "note"},
                                {{"abc", "x"}, {"y", "xABCx"}, {"z", "w"}, {" abc ", "n"}},
                                test::TableFile{});
}

struct SearchFixture : ::testing::Test {
    test::FrameDriver d;
    App app;

    void SetUp() override {
        app = list_app();
        d.frame(app);
    }

    void click(const trace::Drawn* target) {
        ASSERT_NE(target, nullptr);
        d.click(app, centre(target));
        d.frame(app);
    }
    void click_button(const char* label) { click(trace::find(trace::kind::button, label)); }

    void open_from_toolbar() {
        click_button("🔍  検索");
        d.frames(app, 2);
    }
    void type(const std::string& text) {
        d.chars(text);
        d.frames(app, 2);
    }
    void tap(ImGuiKey key, ImGuiKey mod = ImGuiKey_None) {
        if (mod != ImGuiKey_None) d.key(mod, true);
        d.key(key, true);
        d.frame(app);
        d.key(key, false);
        if (mod != ImGuiKey_None) d.key(mod, false);
        d.frames(app, 2);
    }
    std::string hit_line() const {
        for (const char* t : {"0 件", "3 件", "1 件"})
            if (trace::find(trace::kind::label, t)) return t;
        for (const trace::Drawn& dr : trace::frame)
            if (dr.kind == trace::kind::label && dr.text.rfind("検索結果：", 0) == 0)
                return dr.text;
        return "";
    }
    const trace::Drawn* field() const { return trace::find(trace::kind::field, app.search_query); }
    bool field_has_focus() const { return toolkit::text_input_active_in("###search_window"); }
    bool hit_outlined() const {
        for (const trace::Drawn& dr : trace::frame)
            if (dr.kind == trace::kind::outline && dr.color == palette::search_hit_orange)
                return true;
        return false;
    }
};

TEST_F(SearchFixture, OpensEmptyAndFocusedWithInertSteps) {
    app.search_query = "left over";
    open_from_toolbar();
    ASSERT_NE(trace::find(trace::kind::window, "行を検索"), nullptr);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(app.search_query, "");
    EXPECT_TRUE(field_has_focus());
    EXPECT_EQ(hit_line(), "0 件");
    EXPECT_NE(trace::find(trace::kind::label, "検索するテキストを入力してください："), nullptr);

    tap(ImGuiKey_Enter);
    click_button("次へ");
    click_button("前へ");
    EXPECT_FALSE(app.navigating_hits);
    EXPECT_FALSE(app.current_hit.has_value());
    EXPECT_TRUE(app.show_search);

    // Left to right: "前へ", "次へ", "閉じる", 8 apart, the last flush with the field's
    // right edge; the contents are 440 wide and start 12 / 8 from the window's corner.
    const trace::Drawn* prev = trace::find(trace::kind::button, "前へ");
    const trace::Drawn* next = trace::find(trace::kind::button, "次へ");
    const trace::Drawn* close = trace::find(trace::kind::button, "閉じる");
    ASSERT_TRUE(prev && next && close);
    EXPECT_FLOAT_EQ(next->min.x - prev->max.x, 8);
    EXPECT_FLOAT_EQ(close->min.x - next->max.x, 8);
    EXPECT_FLOAT_EQ(close->max.x, field()->max.x);
    EXPECT_FLOAT_EQ(field()->max.x - field()->min.x, 440);
    const trace::Drawn* window = trace::find(trace::kind::window, "行を検索");
    EXPECT_FLOAT_EQ(window->min.x, 12);
    EXPECT_FLOAT_EQ(window->min.y, 8);
}

TEST_F(SearchFixture, ThreeHitsSteppedWithEnterAndTheButtons) {
    open_from_toolbar();
    type("abc");
    EXPECT_EQ(hit_line(), "3 件");
    tap(ImGuiKey_Enter);
    EXPECT_EQ(hit_line(), "検索結果：1 / 3 件");
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0}));
    EXPECT_TRUE(hit_outlined());
    tap(ImGuiKey_KeypadEnter);
    EXPECT_EQ(hit_line(), "検索結果：2 / 3 件");
    EXPECT_EQ(app.current_hit, (SearchHit{1, 1}));
    EXPECT_TRUE(field_has_focus());  // Enter leaves the focus in the field
    click_button("前へ");
    EXPECT_EQ(hit_line(), "検索結果：1 / 3 件");
    click_button("次へ");
    EXPECT_EQ(hit_line(), "検索結果：2 / 3 件");

    // Any change of the query starts over: "前へ" then goes to the last hit, "次へ" to
    // the first.
    EXPECT_TRUE(field_has_focus());
    type(" ");
    EXPECT_EQ(hit_line(), "3 件");
    EXPECT_TRUE(app.selected_rows.empty());
    click_button("前へ");
    EXPECT_EQ(hit_line(), "検索結果：3 / 3 件");
    EXPECT_EQ(app.current_hit, (SearchHit{3, 0}));
    type("x");
    EXPECT_EQ(hit_line(), "0 件");
    tap(ImGuiKey_Backspace);
    tap(ImGuiKey_Backspace);
    EXPECT_EQ(app.search_query, "abc");
    click_button("次へ");
    EXPECT_EQ(hit_line(), "検索結果：1 / 3 件");
}

TEST_F(SearchFixture, ClosingEitherWayForgetsTheHitsButNotTheQuery) {
    for (bool by_title_bar : {false, true}) {
        open_from_toolbar();
        type("abc");
        tap(ImGuiKey_Enter);
        tap(ImGuiKey_Enter);
        ASSERT_TRUE(hit_outlined());
        if (by_title_bar) {
            const std::optional<toolkit::TitleBar> bar = toolkit::title_bar("###search_window");
            ASSERT_TRUE(bar.has_value());
            const ImGuiStyle& style = ImGui::GetStyle();
            const float button = bar->height - 2 * style.FramePadding.y;
            d.click(app, ImVec2(bar->max.x - style.FramePadding.x - button / 2,
                                (bar->min.y + bar->max.y) / 2));
            d.frame(app);
        } else {
            click_button("閉じる");
        }
        EXPECT_FALSE(app.show_search) << by_title_bar;
        EXPECT_EQ(trace::find(trace::kind::window, "行を検索"), nullptr);
        EXPECT_FALSE(hit_outlined());
        EXPECT_FALSE(app.current_hit.has_value());
        EXPECT_TRUE(app.search_hits.empty());
        EXPECT_FALSE(app.navigating_hits);
        EXPECT_EQ(app.hit_index, 0u);
        EXPECT_EQ(app.last_search_query, "");
        EXPECT_EQ(app.search_query, "abc");
        EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1}));  // the last visited hit's row
    }
}

TEST_F(SearchFixture, HoldingEnterStepsInEachFrameWithAPress) {
    open_from_toolbar();
    type("abc");
    const ImGuiIO& io = ImGui::GetIO();
    ASSERT_FLOAT_EQ(io.KeyRepeatDelay, 0.275f);
    ASSERT_FLOAT_EQ(io.KeyRepeatRate, 0.05f);
    d.key(ImGuiKey_Enter, true);
    // Frames 0.1 apart: the press at 0, no repeat until 0.275, then one or more repeats
    // in each frame, which count once.
    std::vector<std::size_t> positions;
    for (int i = 0; i < 5; ++i) {
        d.frame(app, i == 0 ? 1.0f / 60 : 0.1f);
        positions.push_back(app.navigating_hits ? app.hit_index + 1 : 0);
    }
    d.key(ImGuiKey_Enter, false);
    d.frame(app);
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 1, 1, 2, 3}));
}

TEST_F(SearchFixture, DeleteAsksWhileTheFieldHasTheFocus) {
    open_from_toolbar();
    type("abc");
    tap(ImGuiKey_Enter);
    ASSERT_TRUE(field_has_focus());
    // The caret stands at the end: Delete leaves the query and asks about the selected row.
    tap(ImGuiKey_Delete);
    EXPECT_EQ(app.search_query, "abc");
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text, "選択した 1 行を削除しますか？");
    type("d");
    EXPECT_EQ(app.search_query, "abcd");
    // Delete before the last letter removes it; the changed query empties the selection
    // before the command runs, which then finds no row to delete.
    tap(ImGuiKey_Backspace);
    tap(ImGuiKey_Enter);
    ASSERT_EQ(app.selected_rows, (std::set<std::size_t>{0}));
    tap(ImGuiKey_LeftArrow);
    tap(ImGuiKey_Delete);
    EXPECT_EQ(app.search_query, "ab");
    ASSERT_EQ(fake::state().boxes.size(), 2u);
    EXPECT_EQ(fake::state().boxes[1].text, "削除する行を選択してください！");
}

// The second bar's font-size field is drawn before the search window in every frame.
TEST_F(SearchFixture, TheFieldTakesTheFocusBackFromTheFontSizeField) {
    open_from_toolbar();
    // Moved off the bands, which it covers where it opens.
    ImGui::SetWindowPos("###search_window", ImVec2(600, 300));
    d.frames(app, 2);
    const trace::Drawn* size_field = trace::find(trace::kind::field, app.font_size_text);
    ASSERT_NE(size_field, nullptr);
    d.mouse_move(centre(size_field));
    d.frame(app);
    d.mouse_button(0, true);
    d.frame(app);  // the click gives the font-size field the focus
    EXPECT_FALSE(field_has_focus());
    d.mouse_button(0, false);
    d.frame(app);  // with the button up the query field asks for it back
    d.frame(app);
    EXPECT_TRUE(field_has_focus());
    d.chars("5");
    d.frames(app, 2);
    EXPECT_EQ(app.font_size_text, "12");
    EXPECT_EQ(app.font_size, 12.0f);
    EXPECT_EQ(app.search_query, "5");
    EXPECT_TRUE(field_has_focus());
}

// Taking the focus back does not raise the window: a window clicked after it comes to the
// front and keeps the keyboard; a click on the search window brings both back to it.
TEST_F(SearchFixture, AWindowClickedAfterItStaysInFront) {
    open_from_toolbar();
    // Off the toolbar, over the place where the filter window opens.
    ImGui::SetWindowPos("###search_window", ImVec2(200, 100));
    d.frames(app, 2);
    click_button("空欄フィルター");
    d.frames(app, 2);
    const auto display_index = [](const char* name) { return toolkit::window_display_index(name); };
    const char* search = "行を検索###search_window";
    const char* filter = "空欄行フィルター";
    const std::string filter_name = std::string(filter) + window_id::blank_filter;
    const trace::Drawn* s = trace::find(trace::kind::window, "行を検索");
    const trace::Drawn* f = trace::find(trace::kind::window, filter);
    ASSERT_TRUE(s && f);
    ASSERT_TRUE(s->min.x < f->max.x && f->min.x < s->max.x && s->min.y < f->max.y &&
                f->min.y < s->max.y);  // they overlap
    const ImVec2 on_search(s->max.x - 20, s->min.y + 40);
    const ImVec2 on_filter(f->min.x + 20, f->min.y + 40);
    ASSERT_GT(on_search.x, f->max.x);
    ASSERT_LT(on_filter.x, s->min.x);

    d.click(app, on_search);
    d.frames(app, 2);
    EXPECT_GT(display_index(search), display_index(filter_name.c_str()));
    EXPECT_TRUE(field_has_focus());

    d.click(app, on_filter);
    d.frames(app, 3);
    EXPECT_GT(display_index(filter_name.c_str()), display_index(search));
    EXPECT_FALSE(field_has_focus());
    d.chars("q");
    d.frames(app, 2);
    EXPECT_EQ(app.search_query, "");

    d.click(app, on_search);
    d.frames(app, 2);
    EXPECT_GT(display_index(search), display_index(filter_name.c_str()));
    EXPECT_TRUE(field_has_focus());
}

TEST_F(SearchFixture, SizesFollowTheFontSize) {
    struct Case {
        float size;
        float field_height;
    };
    for (Case c : {Case{12, 28}, Case{24, 38}}) {
        app.font_size = c.size;
        d.frame(app);
        open_from_toolbar();
        ASSERT_NE(field(), nullptr);
        EXPECT_FLOAT_EQ(field()->max.y - field()->min.y, c.field_height);
        const trace::Drawn* prompt =
            trace::find(trace::kind::label, "検索するテキストを入力してください：");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->size, c.size);
        EXPECT_EQ(prompt->color, palette::text_primary);
        const trace::Drawn* hits = trace::find(trace::kind::label, "0 件");
        ASSERT_NE(hits, nullptr);
        EXPECT_EQ(hits->size, c.size);
        EXPECT_EQ(hits->color, palette::text_secondary);
        EXPECT_EQ(trace::find(trace::kind::button, "閉じる")->size, c.size);
        click_button("閉じる");
    }
}

TEST_F(SearchFixture, AMovedWindowKeepsItsPlace) {
    open_from_toolbar();
    const trace::Drawn* window = trace::find(trace::kind::window, "行を検索");
    ASSERT_NE(window, nullptr);
    const ImVec2 grab(window->min.x + 40, window->min.y + 8);
    d.mouse_move(grab);
    d.frame(app);
    d.mouse_button(0, true);
    d.frame(app);
    d.mouse_move(ImVec2(grab.x + 200, grab.y + 150));
    d.frames(app, 2);
    d.mouse_button(0, false);
    d.frame(app);
    click_button("閉じる");
    open_from_toolbar();
    window = trace::find(trace::kind::window, "行を検索");
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->min.x, 12 + 200);
    EXPECT_FLOAT_EQ(window->min.y, 8 + 150);
}

}  // namespace
}  // namespace mireldon

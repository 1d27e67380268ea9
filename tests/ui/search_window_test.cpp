// The search window through real frames: opening, typing, stepping with Enter and the
// buttons, closing, and the query field keeping the keyboard focus.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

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

// A search window opened on the list and one more row, "abc" typed key by key and Enter
// pressed: three hits, the first visited and its row selected; "ab" is in a fourth cell. Keys are
// sent as the window system hands them over (press, character, release); '\b' is a backspace, '\n'
// Enter.
struct Typist {
    test::FrameDriver d;
    App app = test::app_with_table(
        {"name", "note"}, {{"abc", "x"}, {"y", "xABCx"}, {"z", "w"}, {" abc ", "n"}, {"zabx", "q"}},
        test::TableFile{});
    int searches = 0;             // frames that worked out hits
    bool searched_early = false;  // ... while more typing waited in the queue

    Typist() {
        d.frame(app);
        const trace::Drawn* open = trace::find(trace::kind::button, "🔍  検索");
        EXPECT_NE(open, nullptr);
        if (!open) return;
        d.click(app, centre(open));
        d.frames(app, 3);
        type_key_by_key("abc\n");
        searches = 0;
    }
    void send(char c) {
        const ImGuiKey key = c == '\b'   ? ImGuiKey_Backspace
                             : c == '\n' ? ImGuiKey_Enter
                             : c == ' '
                                 ? ImGuiKey_Space
                                 : static_cast<ImGuiKey>(ImGuiKey_A + (std::tolower(c) - 'a'));
        d.key(key, true);
        if (c != '\b' && c != '\n') d.chars(std::string(1, c));
        d.key(key, false);
    }
    // One frame, noting whether it worked out hits: after it the hits stand for the query,
    // and before it they stood for another one or waited.
    void frame() {
        const std::string last = app.last_search_query;
        const bool waited = app.pending_search_query.has_value();
        d.frame(app);
        if (!app.pending_search_query && (waited || app.last_search_query != last)) {
            ++searches;
            if (toolkit::typing_queued()) searched_early = true;
        }
    }
    void type_key_by_key(const std::string& keys) {
        for (char c : keys) {
            send(c);
            for (int i = 0; i < 3; ++i) frame();
        }
    }
    // Every key in one go; frames until the toolkit has handed them all out. The number
    // of frames drawn.
    int type_burst(const std::string& keys) {
        for (char c : keys) send(c);
        int frames = 0;
        for (; toolkit::input_events_queued() && frames < 100; ++frames) frame();
        for (int i = 0; i < 2; ++i) frame();
        return frames;
    }
    std::string hit_line() const {
        for (const trace::Drawn& dr : trace::frame)
            if (dr.kind == trace::kind::label && dr.text.find("件") != std::string::npos)
                return dr.text;
        return "";
    }
};

// Text and key presses count as typing still to come; releases, modifiers and the pointer
// type nothing.
TEST(SearchTyping, WhatCountsAsTypingStillQueued) {
    struct Case {
        const char* what;
        void (*queue)(ImGuiIO&);
        bool typing;
    };
    const std::vector<Case> cases = {
        {"nothing", [](ImGuiIO&) {}, false},
        {"a character", [](ImGuiIO& io) { io.AddInputCharactersUTF8("あ"); }, true},
        {"a key press", [](ImGuiIO& io) { io.AddKeyEvent(ImGuiKey_A, true); }, true},
        {"a release", [](ImGuiIO& io) { io.AddKeyEvent(ImGuiKey_Backspace, false); }, false},
        {"Shift", [](ImGuiIO& io) { io.AddKeyEvent(ImGuiKey_LeftShift, true); }, false},
        {"Ctrl", [](ImGuiIO& io) { io.AddKeyEvent(ImGuiMod_Ctrl, true); }, false},
        {"the pointer",
         [](ImGuiIO& io) {
             io.AddMousePosEvent(10, 10);
             io.AddMouseButtonEvent(0, true);
         },
         false},
    };
    test::FrameDriver d;
    for (const Case& c : cases) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiKey_Backspace, true);  // the key down, for the release case
        d.frame([] {});
        d.frame([] {});
        io.ClearEventsQueue();
        c.queue(io);
        EXPECT_EQ(toolkit::typing_queued(), c.typing) << c.what;
        io.ClearEventsQueue();
        io.ClearInputKeys();
    }
}

// What typing leaves behind in the search.
struct SearchOutcome {
    std::string query, last_query;
    std::vector<SearchHit> hits;
    std::set<std::size_t> selected;
    std::optional<std::size_t> anchor;
    std::size_t hit_index = 0;
    bool navigating = false;
    std::optional<SearchHit> current;
    std::string hit_line;
};

SearchOutcome outcome(const Typist& t) {
    const App& a = t.app;
    return {a.search_query, a.last_search_query, a.search_hits, a.selected_rows, a.anchor_row,
            a.hit_index,    a.navigating_hits,   a.current_hit, t.hit_line()};
}

void expect_same_search(const SearchOutcome& a, const SearchOutcome& b, const std::string& what) {
    EXPECT_EQ(a.query, b.query) << what;
    EXPECT_EQ(a.last_query, b.last_query) << what;
    EXPECT_EQ(a.hits, b.hits) << what;
    EXPECT_EQ(a.selected, b.selected) << what;
    EXPECT_EQ(a.anchor, b.anchor) << what;
    EXPECT_EQ(a.hit_index, b.hit_index) << what;
    EXPECT_EQ(a.navigating, b.navigating) << what;
    EXPECT_EQ(a.current, b.current) << what;
    EXPECT_EQ(a.hit_line, b.hit_line) << what;
}

// Keys typed faster than frames come reach the field one per frame; the hits wait until
// no more typing is queued and are then worked out once, for the text reached, exactly
// as if they had been worked out after every key.
TEST(SearchTyping, ABurstOfKeysSearchesOnceWithTheResultOfEveryKey) {
    struct Case {
        const char* what;
        std::string keys;
        std::string query;
        int searches;  // in the burst
        bool early;    // a step needed the hits while more keys waited
    };
    const std::vector<Case> cases = {
        // Shortened below the last search's query, then lengthened past it again: the
        // hits must not be refined from a query the typing only passed through.
        {"backspaces then the same letters", "\b\bbc", "abc", 1, false},
        {"backspaces then other letters", "\b\bbx", "abx", 1, false},
        {"all deleted, another letter", "\b\b\bx", "x", 1, false},
        {"shortened, then lengthened past the start", "\bcx", "abcx", 1, false},
        {"letters then a backspace", " x\b", "abc ", 1, false},
        {"emptied", "\b\b\b", "", 1, false},
        // Enter steps through the hits of the text typed before it: they are worked out in
        // its frame, and the steps then see them.
        {"replaced then Enter", "\bC\n", "abC", 1, false},
        {"Enter twice after backspaces", "\b\bbx\n\n", "abx", 1, true},
    };
    for (const Case& c : cases) {
        SearchOutcome by_key;
        {
            Typist t;  // one toolkit context at a time
            ASSERT_EQ(t.app.selected_rows, (std::set<std::size_t>{0})) << c.what;
            t.type_key_by_key(c.keys);
            EXPECT_GT(t.searches, 1) << c.what;
            by_key = outcome(t);
        }
        Typist burst;
        const int frames = burst.type_burst(c.keys);
        EXPECT_EQ(burst.app.search_query, c.query) << c.what;
        EXPECT_GE(frames, static_cast<int>(c.keys.size())) << c.what;  // one key per frame
        EXPECT_EQ(burst.searches, c.searches) << c.what;
        EXPECT_EQ(burst.searched_early, c.early) << c.what;
        EXPECT_FALSE(burst.app.pending_search_query.has_value()) << c.what;
        expect_same_search(outcome(burst), by_key, c.what);
    }
}

// The selection and the search position go with the first changed key, not with the hits:
// while they wait, Delete finds no selected row, as it would after a search per key.
TEST(SearchTyping, AChangedQueryClearsTheSelectionBeforeItsHitsCome) {
    Typist t;
    ASSERT_TRUE(t.app.current_hit.has_value());
    for (char c : std::string("\b\bbc")) t.send(c);
    int frames = 0;
    while (t.app.search_query == "abc" && frames++ < 10) t.frame();
    ASSERT_EQ(t.app.search_query, "ab");
    ASSERT_TRUE(toolkit::typing_queued());
    EXPECT_EQ(t.app.pending_search_query, "ab");
    EXPECT_EQ(t.app.last_search_query, "abc");  // the hits wait
    EXPECT_TRUE(t.app.selected_rows.empty());
    EXPECT_FALSE(t.app.anchor_row.has_value());
    EXPECT_FALSE(t.app.current_hit.has_value());
    EXPECT_FALSE(t.app.navigating_hits);
    EXPECT_EQ(t.hit_line(), "3 件");  // the last count, until the hits come
    EXPECT_TRUE(fake::state().boxes.empty());
    t.type_burst("");
    EXPECT_EQ(t.app.last_search_query, "abc");
    EXPECT_EQ(t.searches, 1);
}

// A click on a step button between queued keys steps through the hits of the text typed
// before it.
TEST(SearchTyping, AStepClickedBetweenQueuedKeysSeesTheHitsOfTheTextBeforeIt) {
    Typist t;
    const trace::Drawn* next = trace::find(trace::kind::button, "次へ");
    ASSERT_NE(next, nullptr);
    for (char c : std::string("\b\bbx")) t.send(c);
    t.d.mouse_move(centre(next));
    t.d.mouse_button(0, true);
    t.d.mouse_button(0, false);
    // Frames for the field to take the focus back (each change of Shift takes one), then
    // one more key.
    for (int i = 0; i < 4; ++i) t.d.key(ImGuiKey_LeftShift, i % 2 == 0);
    t.send('\b');
    std::optional<SearchHit> visited;
    for (int frames = 0; toolkit::input_events_queued() && frames < 100; ++frames) {
        t.frame();
        if (t.app.current_hit) visited = t.app.current_hit;
    }
    t.frame();
    EXPECT_EQ(visited, (SearchHit{4, 0}));  // "abx" stands only in "zabx"
    EXPECT_EQ(t.app.search_query, "ab");
    EXPECT_EQ(t.app.last_search_query, "ab");
    EXPECT_EQ(t.app.search_hits.size(), 4u);
    EXPECT_TRUE(t.app.selected_rows.empty());
}

}  // namespace
}  // namespace mireldon

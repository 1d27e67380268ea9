// Every floating window fits the main window through real frames: whole inside it, title
// bar included, at every font size, with its title whole before the close control, or
// shortened with "…" only where the main window is too narrow for it.
#include "ui/window_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "draw_data_util.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "ui/grid_text.h"
#include "ui/palette.h"
#include "ui/windows/dialogs.h"

namespace mireldon {
namespace {

struct WindowCase {
    const char* title;
    const char* id;
    bool close_control;
    std::function<void(App&)> open;
};

// The five windows, each opened as its action or the toolbar opens it.
const std::vector<WindowCase>& windows() {
    static const std::vector<WindowCase> cases = {
        {"Mireldon について", window_id::about, true,
         [](App& app) { handle_action(app, Action::ShowAbout); }},
        {"行を検索", window_id::search, true, [](App& app) { app.show_search = true; }},
        {"セル内容を編集", window_id::cell_editor, false,
         [](App& app) {
             app.editor_edit = CellEdit{"<p>商品説明</p>", "<p>商品説明</p>", 0, 1, true};
         }},
        {"表示する列を選択してください", window_id::column_visibility, true,
         [](App& app) {
             app.column_checks.assign(app.header.size(), true);
             app.show_columns_dialog = true;
         }},
        {"空欄行フィルター", window_id::blank_filter, true,
         [](App& app) { app.show_blank_filter = true; }},
    };
    return cases;
}

void close_all(App& app) {
    app.show_about = app.show_search = app.show_columns_dialog = app.show_blank_filter = false;
    app.editor_edit.reset();
}

// A table of many columns, so that the column list is longer than any main window.
App many_columns() {
    Header header;
    for (int i = 0; i < 60; ++i) header.push_back("列" + std::to_string(i));
    return test::app_with_table(header, {{"a", "b"}});
}

void apply_font_size(test::FrameDriver& driver, App& app, const char* size) {
    app.font_size_text = size;
    handle_action(app, Action::ApplyFontSize);
    driver.frames(app, 2);
}

// The glyphs the window drew over its title bar, in the text colour.
std::vector<draw_test::Box> title_glyphs(const char* id, const toolkit::TitleBar& bar) {
    draw_test::Box area;
    area.add(bar.min);
    area.add(bar.max);
    std::vector<draw_test::Box> glyphs;
    if (const ImDrawList* list = toolkit::window_draw_list(id))
        for (const draw_test::Box& q : draw_test::glyph_quads(*list, palette::text_primary))
            if (q.overlaps(area)) glyphs.push_back(q);
    return glyphs;
}

// The title shown in the window's bar in the last frame.
std::string shown_title(const trace::Drawn& window) {
    for (const trace::Drawn& d : trace::frame)
        if (d.kind == trace::kind::title && d.min.x == window.min.x && d.min.y == window.min.y)
            return d.text;
    ADD_FAILURE() << "no title over " << window.text;
    return {};
}

// The window lies inside the main window and every glyph of its shown title stands inside
// the bar and left of the close control (the control sits at the bar's right end, a square
// as high as the title text). Returns the shown title.
std::string expect_fits(const WindowCase& c, ImVec2 main, const std::string& where) {
    const trace::Drawn* w = trace::find(trace::kind::window, c.title);
    EXPECT_NE(w, nullptr) << where;
    if (!w) return {};
    EXPECT_GE(w->min.x, 0) << where;
    EXPECT_GE(w->min.y, 0) << where;
    EXPECT_LE(w->max.x, main.x) << where;
    EXPECT_LE(w->max.y, main.y) << where;
    const std::optional<toolkit::TitleBar> bar = toolkit::title_bar(c.id);
    EXPECT_TRUE(bar.has_value()) << where;
    if (!bar) return {};
    EXPECT_EQ(bar->min.y, w->min.y) << where;
    const std::string shown = shown_title(*w);
    const std::vector<draw_test::Box> glyphs = title_glyphs(c.id, *bar);
    EXPECT_EQ(static_cast<int>(glyphs.size()), draw_test::inked_characters(shown)) << where;
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const float control = c.close_control ? bar->height - 2 * pad.y : 0.0f;
    for (const draw_test::Box& g : glyphs) {
        EXPECT_GE(g.min.x, bar->min.x + pad.x) << where;
        EXPECT_LE(g.max.x, bar->max.x - pad.x - control) << where;
    }
    return shown;
}

// At the sizes a user meets, every window is whole and so is its title.
TEST(WindowFit, EveryWindowAndTitleIsWholeInsideTheMainWindow) {
    for (const ImVec2 main : {ImVec2(960, 480), ImVec2(1280, 760)}) {
        fake::reset();
        test::FrameDriver driver(main.x, main.y);
        App app = many_columns();
        for (const char* size : {"12", "18", "24"}) {
            apply_font_size(driver, app, size);
            for (const WindowCase& c : windows()) {
                const std::string where =
                    std::string(c.title) + " at " + size + " in " + std::to_string(main.x);
                c.open(app);
                driver.frames(app, 4);
                EXPECT_EQ(expect_fits(c, main, where), c.title) << where;
                close_all(app);
                driver.frame(app);
            }
        }
    }
}

// The column window, 500 high by default, is as high as the main window less the margins
// in a low one, and its list scrolls inside it; at 24 it widens to its title.
TEST(WindowFit, AWindowTallerThanTheMainWindowScrollsInside) {
    fake::reset();
    test::FrameDriver driver(960, 480);
    App app = many_columns();
    apply_font_size(driver, app, "24");
    windows()[3].open(app);
    driver.frames(app, 4);
    const trace::Drawn* w = trace::find(trace::kind::window, windows()[3].title);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->min.y, window_margin);
    EXPECT_EQ(w->max.y, 480 - window_margin);
    EXPECT_GT(w->max.x - w->min.x, 400);
    EXPECT_GT(trace::find(trace::kind::checked, "60 - 列59")->min.y, w->max.y);
    driver.mouse_move(test::center_of(trace::kind::checked, "3 - 列2"));
    ImGui::GetIO().AddMouseWheelEvent(0, -50);
    driver.frames(app, 3);
    const trace::Drawn* last = trace::find(trace::kind::checked, "60 - 列59");
    EXPECT_LE(last->max.y, w->max.y);
    EXPECT_GT(last->min.y, w->min.y);
}

// Past the main window's width the title is shortened with "…", and the window keeps it
// inside; where the title fits, it is whole.
TEST(WindowFit, ATitleWiderThanTheMainWindowIsShortened) {
    struct Case {
        const char* size;
        bool shortened;
    };
    const WindowCase& columns = windows()[3];
    for (const Case& c : {Case{"12", false}, Case{"24", true}}) {
        fake::reset();
        test::FrameDriver driver(400, 480);
        App app = many_columns();
        apply_font_size(driver, app, c.size);
        columns.open(app);
        driver.frames(app, 4);
        const std::string where = std::string("at ") + c.size;
        const std::string shown = expect_fits(columns, driver.size(), where);
        if (!c.shortened) {
            EXPECT_EQ(shown, columns.title) << where;
            continue;
        }
        ASSERT_GT(shown.size(), ellipsis.size()) << where;
        const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
        EXPECT_EQ(shown.substr(kept.size()), ellipsis) << where;
        EXPECT_EQ(std::string(columns.title).rfind(kept, 0), 0u) << where;  // its beginning
        EXPECT_GT(kept.size(), 0u) << where;
        const trace::Drawn* w = trace::find(trace::kind::window, columns.title);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->max.x - w->min.x, 400 - 2 * window_margin) << where;
    }
}

// A window the user may move stays inside: moved past the edge, dragged past it, and when
// the main window shrinks under it.
TEST(WindowFit, AMovableWindowStaysInside) {
    for (const WindowCase* c : {&windows()[1], &windows()[4]}) {
        fake::reset();
        test::FrameDriver driver(1280, 760);
        App app = many_columns();
        c->open(app);
        driver.frames(app, 3);
        ImGui::SetWindowPos(c->id, ImVec2(1200, 700));
        driver.frames(app, 2);
        expect_fits(*c, driver.size(), std::string(c->title) + " moved");

        const trace::Drawn w = *trace::find(trace::kind::window, c->title);
        const ImVec2 grab(w.min.x + 30, w.min.y + 8);
        driver.mouse_move(grab);
        driver.frame(app);
        driver.mouse_button(0, true);
        driver.frame(app);
        driver.mouse_move(ImVec2(-300, -300));
        driver.frames(app, 2);
        expect_fits(*c, driver.size(), std::string(c->title) + " while dragged");
        const trace::Drawn* dragged = trace::find(trace::kind::window, c->title);
        EXPECT_EQ(dragged->min.x, window_margin);
        EXPECT_EQ(dragged->min.y, window_margin);
        driver.mouse_move(ImVec2(2000, 2000));
        driver.frames(app, 2);
        driver.mouse_button(0, false);
        driver.frame(app);
        expect_fits(*c, driver.size(), std::string(c->title) + " dragged");

        driver.resize(ImVec2(960, 480));
        driver.frames(app, 2);
        expect_fits(*c, driver.size(), std::string(c->title) + " after the resize");
        const trace::Drawn* after = trace::find(trace::kind::window, c->title);
        EXPECT_EQ(after->max.x, 960 - window_margin);
        EXPECT_EQ(after->max.y, 480 - window_margin);
    }
}

}  // namespace
}  // namespace mireldon

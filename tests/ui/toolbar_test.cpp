// The toolbar through real frames: what its buttons append and prepare.
#include "ui/toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "app/handle_action.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/central_view.h"
#include "ui/panels.h"
#include "ui/second_bar.h"
#include "ui/status_bar.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

ImVec2 center_of(const char* label) {
    const trace::Drawn* d = trace::find(trace::kind::button, label);
    EXPECT_NE(d, nullptr) << label;
    if (!d) return {};
    return ImVec2((d->min.x + d->max.x) / 2, (d->min.y + d->max.y) / 2);
}

App four_columns() {
    return test::app_with_table({"a", "b", "c", "d"}, {{"1", "2", "3", "4"}}, test::TableFile{});
}

// The band alone, in a window as wide as the main window.
void draw_band(App& app, const Appearance& appearance) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1280, 80));
    ImGui::Begin("band", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
    toolbar_panel_body(app, appearance);
    ImGui::End();
}

TEST(Toolbar, ButtonsAppendTheirCodesEvenWithoutADocument) {
    struct Case {
        const char* label;
        Action action;
    };
    const std::vector<Case> cases = {
        {"📂  開く", Action::Open},
        {"💾  保存", Action::Save},
        {"名前を付けて保存", Action::SaveAs},
        {"行をコピー", Action::CopyRows},
        {"後ろに貼り付け", Action::PasteRows},
        {"行を切り取り", Action::CutRows},
        {"🗑  選択行を削除", Action::DeleteRows},
        {"ヘルプ", Action::ShowAbout},
    };
    test::FrameDriver driver;
    App app;
    for (const Case& c : cases) {
        ImGui::SetCurrentContext(driver.context());
        auto draw = [&] { draw_band(app, driver.appearance()); };
        app.actions.clear();
        driver.frame(draw);
        driver.mouse_move(center_of(c.label));
        driver.frame(draw);
        driver.mouse_button(0, true);
        driver.frame(draw);
        driver.mouse_button(0, false);
        app.actions.clear();
        driver.frame(draw);
        EXPECT_EQ(app.actions, std::vector<Action>{c.action}) << c.label;
    }
    // The view buttons do nothing before a file is loaded.
    EXPECT_FALSE(app.show_columns_dialog);
}

// The whole window: a click on a toolbar button.
void click(test::FrameDriver& driver, App& app, const char* label) {
    driver.frame(app);
    driver.mouse_move(center_of(label));
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    driver.mouse_button(0, false);
    driver.frame(app);
}

TEST(Toolbar, ViewButtonsPrepareTheirWindows) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    for (const char* label : {"表示列設定", "空欄フィルター", "🔍  検索"}) click(driver, app, label);
    EXPECT_FALSE(app.show_columns_dialog || app.show_blank_filter || app.show_search);

    app = four_columns();
    app.column_order = {0, 2};
    click(driver, app, "表示列設定");
    EXPECT_TRUE(app.show_columns_dialog);
    EXPECT_EQ(app.column_checks, (std::vector<bool>{true, false, true, false}));
    app.column_checks[0] = false;  // unticked in the window, not applied
    app.show_columns_dialog = false;
    click(driver, app, "表示列設定");
    EXPECT_EQ(app.column_checks, (std::vector<bool>{true, false, true, false}));
    app.show_columns_dialog = false;

    app.blank_filter = 3;
    app.blank_filter_choice = 1;
    click(driver, app, "空欄フィルター");
    EXPECT_TRUE(app.show_blank_filter);
    EXPECT_EQ(app.blank_filter_choice, 3u);
    app.show_blank_filter = false;
    app.blank_filter.reset();
    app.blank_filter_choice = 2;
    click(driver, app, "空欄フィルター");
    EXPECT_EQ(app.blank_filter_choice, 0u);
    app.show_blank_filter = false;

    // Left over from an earlier search (an open search window would cover the button).
    app.show_search = false;
    app.search_query = "abc";
    app.last_search_query = "abc";
    app.search_hits = {{0, 1}};
    app.hit_index = 0;
    app.navigating_hits = true;
    app.current_hit = SearchHit{0, 1};
    app.selected_rows = {0};
    click(driver, app, "🔍  検索");
    EXPECT_TRUE(app.show_search);
    EXPECT_EQ(app.search_query, "");
    EXPECT_TRUE(app.search_hits.empty());
    EXPECT_FALSE(app.current_hit.has_value());
    EXPECT_FALSE(app.navigating_hits);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0}));
}

TEST(Toolbar, HeightsAndTheHelpTooltip) {
    EXPECT_EQ(toolbar_min_height(12), 44);
    EXPECT_EQ(toolbar_min_height(24), 54);
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    const trace::Drawn* open = trace::find(trace::kind::button, "📂  開く");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->max.y - open->min.y, 28);
    driver.mouse_move(center_of("ヘルプ"));
    for (int i = 0; i < 60 && !trace::find(trace::kind::tooltip, "Mireldon について"); ++i)
        driver.frame(app, 0.05f);
    EXPECT_NE(trace::find(trace::kind::tooltip, "Mireldon について"), nullptr);
    // Help keeps 78 points at the right end of a wide window (the row ends 16 before
    // the window's edge).
    const trace::Drawn* help = trace::find(trace::kind::button, "ヘルプ");
    EXPECT_NEAR(help->min.x, 1280 - 16 - 78, 0.5f);
}

TEST(Toolbar, ANarrowWindowHasNoSpacer) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    const trace::Drawn* del = trace::find(trace::kind::button, "🗑  選択行を削除");
    const trace::Drawn* help = trace::find(trace::kind::button, "ヘルプ");
    ASSERT_TRUE(del && help);
    // Less than 78 left after the delete button: in a window where Help fits into the row,
    // and in the smallest window, where it reaches into the band's margin rather than
    // taking a row of its own.
    const float help_w = help->max.x - help->min.x;
    for (float width : {del->max.x + 4 + help_w + 20 + 16, 960.0f}) {
        driver.resize(ImVec2(width, 760));
        driver.frames(app, 2);
        del = trace::find(trace::kind::button, "🗑  選択行を削除");
        help = trace::find(trace::kind::button, "ヘルプ");
        EXPECT_NEAR(help->min.x - del->max.x, 4.0f, 0.5f) << width;
        EXPECT_FLOAT_EQ(help->min.y, del->min.y) << width;  // one row
        EXPECT_LE(help->max.x, width - 8) << width;
    }
}

// The whole window's bands, with the codes of a frame kept instead of carried out.
void draw_bands(App& app, Appearance& appearance, std::vector<Action>& seen) {
    PanelLayout layout;
    top_panel(layout, "##toolbar_panel", [&] { toolbar_panel_body(app, appearance); });
    top_panel(layout, "##second_bar_panel", [&] { second_bar_panel_body(app, appearance); });
    bottom_panel(layout, "##status_panel", [&] { status_panel_body(app, appearance); });
    central_panel(layout, "##central_panel", [&] { central_panel_body(app, appearance); });
    seen.insert(seen.end(), app.actions.begin(), app.actions.end());
    app.actions.clear();
    // A new size takes effect as the frame's update applies it.
    if (std::exchange(app.font_size_changed, false)) apply_font_size(appearance, app.font_size);
}

// Too wide for one row, the bar wraps onto further rows, which push the bands below down;
// every command stays whole inside the window and takes a real click.
TEST(Toolbar, EveryCommandIsReachableAtTheLargestSizeInTheSmallestWindow) {
    struct Case {
        const char* label;
        Action action;  // ShowAbout stands for the view buttons, checked by their windows
    };
    const std::vector<Case> cases = {
        {"📂  開く", Action::Open},
        {"💾  保存", Action::Save},
        {"名前を付けて保存", Action::SaveAs},
        {"表示列設定", Action::ShowAbout},
        {"空欄フィルター", Action::ShowAbout},
        {"🔍  検索", Action::ShowAbout},
        {"行をコピー", Action::CopyRows},
        {"後ろに貼り付け", Action::PasteRows},
        {"行を切り取り", Action::CutRows},
        {"🗑  選択行を削除", Action::DeleteRows},
        {"ヘルプ", Action::ShowAbout},
    };
    for (float size : {18.0f, 24.0f}) {
        fake::reset();
        test::FrameDriver driver(960, 480);
        App app = four_columns();
        app.font_size_text = std::to_string(static_cast<int>(size));
        handle_action(app, Action::ApplyFontSize);
        std::vector<Action> seen;
        auto draw = [&] { draw_bands(app, driver.appearance(), seen); };
        for (int i = 0; i < 3; ++i) driver.frame(draw);
        const trace::Drawn* bar = trace::find(trace::kind::panel, "##toolbar_panel");
        const trace::Drawn* second = trace::find(trace::kind::panel, "##second_bar_panel");
        ASSERT_TRUE(bar && second);
        const trace::Drawn* open = trace::find(trace::kind::button, "📂  開く");
        const trace::Drawn* help = trace::find(trace::kind::button, "ヘルプ");
        ASSERT_TRUE(open && help);
        EXPECT_GT(help->min.y, open->max.y) << size;  // a second row
        EXPECT_GE(second->min.y, bar->max.y) << size;
        for (const Case& c : cases) {
            const trace::Drawn* b = trace::find(trace::kind::button, c.label);
            ASSERT_NE(b, nullptr) << c.label;
            EXPECT_GE(b->min.x, 0) << c.label << " at " << size;
            EXPECT_LE(b->max.x, 960) << c.label << " at " << size;
            EXPECT_GE(b->min.y, bar->min.y) << c.label << " at " << size;
            EXPECT_LE(b->max.y, bar->max.y) << c.label << " at " << size;
            app.show_columns_dialog = app.show_blank_filter = app.show_search = false;
            seen.clear();
            driver.mouse_move(center_of(c.label));
            driver.frame(draw);
            driver.mouse_button(0, true);
            driver.frame(draw);
            driver.mouse_button(0, false);
            driver.frame(draw);
            if (std::string_view(c.label) == "表示列設定")
                EXPECT_TRUE(app.show_columns_dialog) << size;
            else if (std::string_view(c.label) == "空欄フィルター")
                EXPECT_TRUE(app.show_blank_filter) << size;
            else if (std::string_view(c.label) == "🔍  検索")
                EXPECT_TRUE(app.show_search) << size;
            else
                EXPECT_EQ(seen, std::vector<Action>{c.action}) << c.label << " at " << size;
        }
    }
}

// Help wider than the 78 points kept for it stands whole at the right end.
TEST(Toolbar, AWideHelpButtonStaysInsideTheWindow) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    app.font_size_text = "24";
    handle_action(app, Action::ApplyFontSize);
    driver.frames(app, 3);
    const trace::Drawn* help = trace::find(trace::kind::button, "ヘルプ");
    ASSERT_NE(help, nullptr);
    EXPECT_GT(help->max.x - help->min.x, 78);
    EXPECT_NEAR(help->max.x, 1280 - 16, 0.5f);
}

TEST(Toolbar, TwoClicksInOneFrameKeepTheirOrder) {
    test::FrameDriver driver;
    App app;
    // Two presses and releases queued into one frame: the toolkit takes one event of
    // each kind per frame, so the second button's click lands in a later frame; the
    // codes still stand in click order across the frames.
    std::vector<Action> seen;
    auto draw = [&] {
        draw_band(app, driver.appearance());
        seen.insert(seen.end(), app.actions.begin(), app.actions.end());
        app.actions.clear();
    };
    driver.frame(draw);
    ImVec2 a = center_of("行をコピー"), b = center_of("📂  開く");
    driver.mouse_move(a);
    driver.mouse_button(0, true);
    driver.mouse_button(0, false);
    driver.mouse_move(b);
    driver.mouse_button(0, true);
    driver.mouse_button(0, false);
    for (int i = 0; i < 8; ++i) driver.frame(draw);
    EXPECT_EQ(seen, (std::vector<Action>{Action::CopyRows, Action::Open}));
}

}  // namespace
}  // namespace mireldon

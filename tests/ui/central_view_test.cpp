// The central area in real frames: the welcome view and the loading view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "app/app.h"
#include "app/handle_action.h"
#include "draw_data_util.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/appearance.h"
#include "ui/palette.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

// The height inside the central panel's margins, and its top.
float inner_top() { return trace::find(trace::kind::panel, "##central_panel")->min.y + 8; }
// The panel's height less 8 on each side, the same margin that inner_top adds; a panel from y=40
// to y=700 gives 644.
float inner_height() {
    const trace::Drawn* p = trace::find(trace::kind::panel, "##central_panel");
    return p->max.y - p->min.y - 16;
}

float center_x(const trace::Drawn& d) { return (d.min.x + d.max.x) / 2; }

TEST(Views, WelcomeViewAtStart) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    // The trace holds only what the last of the three frames drew, after the layout has had frames
    // to settle.
    driver.frames(app, 3);
    struct Item {
        std::string_view kind;
        const char* text;
        float size;
        ImU32 color;
    };
    const std::vector<Item> items = {
        {trace::kind::label, "Mireldon", 32, IM_COL32(28, 28, 30, 255)},
        {trace::kind::label, "日本EC向けの軽量CSV編集ツール", 18, IM_COL32(142, 142, 147, 255)},
        {trace::kind::label, "Shift-JIS / CP932・0落ち対策・HTMLプレビュー対応", 14,
         IM_COL32(142, 142, 147, 255)},
        {trace::kind::link, "Zorvikの関連ツールを見る", 14, IM_COL32(142, 142, 147, 255)},
        {trace::kind::label,
         "上の「開く」からCSVファイルを選択できます。UTF-8 / UTF-8 BOM / CP932 / Shift-JIS "
         "を自動認識します。",
         12.5f, IM_COL32(142, 142, 147, 255)},
    };
    // Each item must start below the previous item's bottom, so the list order is also the
    // top-to-bottom order on screen.
    float last_bottom = 0;
    for (const Item& it : items) {
        const trace::Drawn* d = trace::find(it.kind, it.text);
        ASSERT_NE(d, nullptr) << it.text;
        // Sizes and colours are compared exactly, because they are set values and not computed
        // ones.
        EXPECT_EQ(d->size, it.size) << it.text;
        EXPECT_EQ(d->color, it.color) << it.text;
        // 640 is the horizontal centre expected with the driver's default size.
        EXPECT_NEAR(center_x(*d), 640.0f, 1.0f) << it.text;
        EXPECT_GT(d->min.y, last_bottom) << it.text;
        last_bottom = d->max.y;
    }
    // The content starts 0.28 of the central area's height down.
    EXPECT_NEAR(trace::find(trace::kind::label, "Mireldon")->min.y,
                inner_top() + 0.28f * inner_height(), 1.0f);
    // With no file open, the status bar shows its idle text and the font size is at its default of
    // 12.
    EXPECT_EQ(app.status_text, "ファイルを開いていません");
    EXPECT_EQ(app.font_size, 12.0f);
}

TEST(Views, WelcomeAtTheSmallestWindow) {
    // 960 × 480 is called the smallest window, and the title is still centred (at 480) and placed
    // 0.28 of the way down.
    test::FrameDriver driver(960, 480);
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 3);
    const trace::Drawn* d = trace::find(trace::kind::label, "Mireldon");
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(center_x(*d), 480.0f, 1.0f);
    EXPECT_NEAR(d->min.y, inner_top() + 0.28f * inner_height(), 1.0f);
}

TEST(Views, LoadingViewShowsTheProgressClamped) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    // The test keeps the sender; the receiver is moved into the loading state, which the app polls
    // during its frames.
    auto [tx, rx] = make_channel<LoadMessage>();
    app.loading.emplace(LoadingState{std::move(rx), 0.0f});
    struct Case {
        float sent, shown;
    };
    for (const Case& c : {Case{0.35f, 0.35f}, Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}}) {
        tx.send(LoadMessage::make_progress(c.sent));
        // Two frames give the app time to receive the message and then draw the new value.
        driver.frames(app, 2);
        // The stored progress keeps the raw value (1.5 or -0.2); only the drawn bar clamps it into
        // 0..1.
        EXPECT_EQ(app.loading->progress, c.sent);
        const trace::Drawn* bar = nullptr;
        // This keeps the last progress item drawn in the frame.
        for (const auto& d : trace::frame)
            if (d.kind == trace::kind::progress) bar = &d;
        ASSERT_NE(bar, nullptr);
        // std::to_string prints six decimals, so 1.5 is expected to draw as "1.000000".
        EXPECT_EQ(bar->text, std::to_string(c.shown));
        EXPECT_EQ(bar->max.x - bar->min.x, 360.0f);
        EXPECT_NEAR((bar->min.x + bar->max.x) / 2, 640.0f, 1.0f);
        ASSERT_NE(trace::find(trace::kind::label, "読み込み中…"), nullptr);
        EXPECT_EQ(trace::find(trace::kind::label, "読み込み中…")->size, 18.0f);
        // The loading label sits 0.4 of the way down, lower than the welcome title's 0.28.
        EXPECT_NEAR(trace::find(trace::kind::label, "読み込み中…")->min.y,
                    inner_top() + 0.4f * inner_height(), 1.0f);
        EXPECT_EQ(trace::find(trace::kind::label, "Mireldon"), nullptr);
        // Frames keep coming while the load runs.
        ASSERT_TRUE(app.repaint_after.has_value());
        // While loading, the app asks for a repaint every 0.05 seconds.
        EXPECT_DOUBLE_EQ(*app.repaint_after, 0.050);
    }
}

}  // namespace
}  // namespace mireldon

// The transient message of the frame: where it shows, how long, and how a long one wraps.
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

float center_x(const trace::Drawn& d) { return (d.min.x + d.max.x) / 2; }

TEST(Toast, ShownCentredCountedDownAndGone) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frame(app);
    EXPECT_FALSE(app.repaint_after.has_value());  // idle: wait for input
    show_toast(app, "保存しました（エンコード：UTF-8）");
    driver.frame(app, 0.05f);
    const trace::Drawn* t = trace::find(trace::kind::toast, "保存しました（エンコード：UTF-8）");
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(center_x(*t), 640.0f, 0.5f);
    EXPECT_NEAR(t->max.y, 760.0f - 32.0f, 0.01f);
    EXPECT_FLOAT_EQ(app.toast_seconds, 2.45f);
    EXPECT_DOUBLE_EQ(*app.repaint_after, 0.060);
    driver.frames(app, 10, 0.1f);
    EXPECT_NE(trace::find(trace::kind::toast, "保存しました（エンコード：UTF-8）"), nullptr);
    // A second message replaces the first and starts its time afresh.
    show_toast(app, "3 行を読み込みました");
    driver.frame(app, 0.1f);
    EXPECT_EQ(trace::find(trace::kind::toast, "保存しました（エンコード：UTF-8）"), nullptr);
    EXPECT_NE(trace::find(trace::kind::toast, "3 行を読み込みました"), nullptr);
    EXPECT_FLOAT_EQ(app.toast_seconds, 2.4f);
    driver.frames(app, 25, 0.1f);
    EXPECT_FALSE(app.toast_text.has_value());
    EXPECT_EQ(trace::find(trace::kind::toast, "3 行を読み込みました"), nullptr);
    EXPECT_FALSE(app.repaint_after.has_value());
}

// A command that blocks its frame (a modal box, a file dialog, a long save) gives the next
// frame all that time as its frame time: the message still shows for 2.5 s of frames.
TEST(Toast, ABlockedFrameDoesNotEatTheMessage) {
    struct Case {
        Action action;
        const char* message;
    };
    for (const Case& c : {Case{Action::CopyRows, "1 行をコピーしました"},
                          Case{Action::DeleteRows, "1 行を削除しました"}}) {
        SCOPED_TRACE(c.message);
        fake::reset();
        fake::state().box_answers = {platform::BoxAnswer::Yes};
        test::FrameDriver driver;
        App app = test::app_with_table({"a"}, {{"1"}, {"2"}}, test::TableFile{});
        app.selected_rows = {0};
        driver.frame(app);
        app.actions.push_back(c.action);
        driver.frame(app);
        driver.frame(app, 6.0f);  // the time the command blocked
        EXPECT_NE(trace::find(trace::kind::toast, c.message), nullptr);
        double shown = 0;  // frame time while it is drawn
        for (int i = 0; i < 200 && app.toast_text; ++i) {
            driver.frame(app, 1.0f / 60.0f);
            if (trace::find(trace::kind::toast, c.message)) shown += 1.0 / 60.0;
        }
        EXPECT_FALSE(app.toast_text.has_value());
        EXPECT_NEAR(shown, 2.5 - 0.1, 0.05);
    }
}

TEST(Toast, GoneAfterTwoAndAHalfSecondsOfFrameTime) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    show_toast(app, "x");
    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        driver.frame(app, 0.1f);
        if (trace::find(trace::kind::toast, "x")) ++drawn;
    }
    EXPECT_GE(drawn, 24);
    EXPECT_LE(drawn, 25);
    EXPECT_FALSE(app.toast_text.has_value());
}

// A message wider than the window less its margins wraps onto more lines, each centred,
// inside a box that grows with them: every character is drawn inside the window.
TEST(Toast, LongerThanTheWindowWrapsInsideIt) {
    struct Case {
        const char* what;
        std::string text;
        const char* size;
    };
    const std::vector<Case> cases = {
        {"a save-as with the dropped-characters note",
         "「商品一覧_2024年春夏コレクション.csv」に名前を付けて保存しました（エンコード：Shift-"
         "JIS（CP932））。注意：エンコードできない一部の文字は自動的に削除されました。",
         "24"},
        {"Latin words",
         "Saved the product list of the spring and summer collection as CSV "
         "with every column of the shop's export and its prices kept as text",
         "24"},
        {"one word longer than a line", std::string(400, 'W'), "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FrameDriver driver(960, 480);
        App app = create_app({"mireldon"}, std::nullopt);
        app.font_size_text = c.size;
        handle_action(app, Action::ApplyFontSize);
        driver.frame(app);
        // One line of the same size, for the height a line takes.
        show_toast(app, "x");
        driver.frame(app);
        const trace::Drawn* short_box = trace::find(trace::kind::toast, "x");
        ASSERT_NE(short_box, nullptr);
        const float line = short_box->max.y - short_box->min.y - 20;

        show_toast(app, c.text);
        driver.frame(app);
        const trace::Drawn* t = trace::find(trace::kind::toast, c.text);
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->min.x, 8.0f);
        EXPECT_LE(t->max.x, 952.0f);
        EXPECT_NEAR(center_x(*t), 480.0f, 0.5f);
        EXPECT_NEAR(t->max.y, 480.0f - 32.0f, 0.01f);
        const float lines = (t->max.y - t->min.y - 20) / line;
        EXPECT_GE(lines, 2.0f);
        EXPECT_NEAR(lines, std::round(lines), 0.01f);

        draw_test::Box box;
        box.add(t->min);
        box.add(t->max);
        int glyphs = 0;
        draw_test::Box ink;
        for (const ImDrawList* l : draw_test::draw_lists())
            for (const draw_test::Box& q : draw_test::glyph_quads(*l, palette::white))
                if (q.overlaps(box)) ++glyphs, ink.add(q);
        EXPECT_EQ(glyphs, draw_test::inked_characters(c.text));
        EXPECT_GE(ink.min.x, t->min.x);
        EXPECT_LE(ink.max.x, t->max.x);
        EXPECT_GE(ink.min.y, t->min.y);
        EXPECT_LE(ink.max.y, t->max.y);
        EXPECT_NEAR(ink.centre().x, 480.0f, line / 2);
    }
}

// A message that fits stays one line, whole, its box the text's size and the padding.
TEST(Toast, FittingTheWindowStaysOneLine) {
    test::FrameDriver driver(960, 480);
    App app = create_app({"mireldon"}, std::nullopt);
    app.font_size_text = "24";
    handle_action(app, Action::ApplyFontSize);
    driver.frame(app);
    const std::string text = "保存しました（エンコード：Shift-JIS（CP932））";
    show_toast(app, text);
    driver.frame(app);
    ASSERT_NE(trace::find(trace::kind::toast, text), nullptr);
    const trace::Drawn t = *trace::find(trace::kind::toast, text);
    show_toast(app, "x");
    driver.frame(app);
    const trace::Drawn* x = trace::find(trace::kind::toast, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_FLOAT_EQ(t.max.y - t.min.y, x->max.y - x->min.y);
    const float width =
        proportional_font(driver.appearance())
            ->CalcTextSizeA(toolkit_font_size(driver.appearance(), 24), FLT_MAX, 0.0f, text.c_str())
            .x;
    EXPECT_NEAR(t.max.x - t.min.x, width + 28, 0.01f);
    EXPECT_GE(t.min.x, 8.0f);  // close to the edges, but inside
}

}  // namespace
}  // namespace mireldon

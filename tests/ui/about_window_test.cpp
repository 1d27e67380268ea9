// The About window through real frames.
#include <gtest/gtest.h>

#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "support/fake_platform.h"
#include "ui/buttons.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

using test::click_item;

constexpr const char* title = "Mireldon について";
constexpr const char* maker = "Zorvikの関連ツールを見る";
const std::vector<std::string> chips = {"Shift-JIS / CP932", "0落ち対策", "HTMLプレビュー"};

struct Fixture {
    test::FrameDriver driver;
    App app;
    Fixture() : app(create_app({"mireldon"}, std::nullopt)) {}
    // Applies a base size the way the font size command does, then opens About. The checks read
    // the trace of the last of three frames.
    void open_at(const char* size) {
        app.font_size_text = size;
        handle_action(app, Action::ApplyFontSize);
        handle_action(app, Action::ShowAbout);
        driver.frames(app, 3);
    }
    // On no match this records a test failure and returns a static empty Drawn, so callers can
    // read fields without a null check.
    const trace::Drawn& find(std::string_view kind, const std::string& text) {
        const trace::Drawn* d = trace::find(kind, text);
        EXPECT_NE(d, nullptr) << kind << " " << text;
        static const trace::Drawn none;
        return d ? *d : none;
    }
};

TEST(AboutWindow, TextSizesFollowTheBaseSize) {
    struct Case {
        const char* size;
        float name, tagline, chip, description, buttons;
    };
    Fixture f;
    // Per base size: the name grows with the base but stops at 20 (24 still gives 20), the tagline
    // equals the base, chips are one point less, the description half a point less, and the button
    // height goes 28, 32, 38.
    for (const Case& c : {Case{"12", 14, 12, 11, 11.5f, 28}, Case{"18", 20, 18, 17, 17.5f, 32},
                          Case{"24", 20, 24, 23, 23.5f, 38}}) {
        f.open_at(c.size);
        EXPECT_EQ(f.find(trace::kind::label, "Mireldon").size, c.name) << c.size;
        EXPECT_EQ(f.find(trace::kind::label, "Mireldon").color, palette::text_primary);
        EXPECT_EQ(f.find(trace::kind::label, "日本EC向けの軽量CSV編集ツール").size, c.tagline)
            << c.size;
        EXPECT_EQ(f.find(trace::kind::label, "日本EC向けの軽量CSV編集ツール").color,
                  palette::text_secondary);
        for (const std::string& chip : chips) {
            EXPECT_EQ(f.find(trace::kind::label, chip).size, c.chip) << c.size << chip;
            EXPECT_EQ(f.find(trace::kind::label, chip).color, palette::text_secondary);
        }
        // The description is the label after the chips, in the main text colour.
        const trace::Drawn* description = nullptr;
        bool after_chips = false;
        // Items are in drawing order, so the first label after the last chip is the description.
        for (const trace::Drawn& d : trace::frame) {
            if (d.kind == trace::kind::chip && d.text == chips.back()) after_chips = true;
            if (after_chips && d.kind == trace::kind::label) {
                description = &d;
                break;
            }
        }
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->size, c.description) << c.size;
        EXPECT_EQ(description->color, palette::text_primary);
        const trace::Drawn& soft = f.find(trace::kind::button, maker);
        const trace::Drawn& close = f.find(trace::kind::button, "閉じる");
        EXPECT_EQ(soft.max.y - soft.min.y, c.buttons) << c.size;
        EXPECT_EQ(close.max.y - close.min.y, c.buttons) << c.size;
        // Button text uses the app's font size, but never below 12.
        EXPECT_EQ(soft.size, std::max(f.app.font_size, 12.0f));
        // The maker button spans the contents' 440 points; "閉じる" stands flush with its right
        // edge.
        EXPECT_EQ(soft.max.x - soft.min.x, 440) << c.size;
        EXPECT_EQ(close.max.x, soft.max.x) << c.size;
        const trace::Drawn& w = f.find(trace::kind::window, title);
        // The window is the 440-point content plus 12 points of padding on each side, 464 in all;
        // the maker button starts right after the left padding.
        EXPECT_EQ(w.max.x - w.min.x, 440 + 2 * 12) << c.size;
        EXPECT_EQ(soft.min.x, w.min.x + 12);
    }
}

TEST(AboutWindow, ChipsWrapOntoASecondLine) {
    Fixture f;
    f.open_at("12");
    const trace::Drawn* c[3];
    // These point into trace::frame, which the next frame clears, so they are looked up again
    // after every run of frames.
    for (int i = 0; i < 3; ++i) c[i] = &f.find(trace::kind::chip, chips[i]);
    // One line at small sizes, 6 apart.
    EXPECT_EQ(c[1]->min.y, c[0]->min.y);
    EXPECT_EQ(c[2]->min.y, c[0]->min.y);
    EXPECT_EQ(c[1]->min.x, c[0]->max.x + 6);
    EXPECT_EQ(c[2]->min.x, c[1]->max.x + 6);

    // Each chip stays on the line while it fits in 440 points, else starts the next, 6 below.
    // 24 is the largest base size; 40 makes sure the chips no longer fit on one line.
    for (float size : {24.0f, 40.0f}) {
        // Assigned directly so that 40, above the largest base size, can be tried.
        f.app.font_size = size;
        f.driver.frames(f.app, 3);
        for (int i = 0; i < 3; ++i) c[i] = &f.find(trace::kind::chip, chips[i]);
        const float left = c[0]->min.x;
        float x = left, y = c[0]->min.y, widths = 0, line_bottom = c[0]->max.y;
        for (const trace::Drawn* d : c) {
            const float w = d->max.x - d->min.x;
            widths += w;
            // A chip that is first on its line never wraps, however wide it is.
            if (x > left && x + w > left + 440) {
                x = left;
                y = line_bottom + 6;
            }
            EXPECT_EQ(d->min.x, x) << d->text << " at " << size;
            EXPECT_EQ(d->min.y, y) << d->text << " at " << size;
            line_bottom = d->max.y;
            x += w + 6;
        }
        if (size == 40) {
            // The widths plus the two 6-point gaps exceeding 440 shows that a single line could
            // not hold all three chips.
            ASSERT_GT(widths + 2 * 6, 440);
            EXPECT_GE(c[2]->min.y, c[0]->max.y + 6);  // the last chip moved down
        }
    }
}

TEST(AboutWindow, TheMakerButtonOpensTheSiteAndKeepsTheWindow) {
    Fixture f;
    f.open_at("12");
    click_item(f.driver, f.app, trace::kind::button, maker);
    // Exactly one URL was opened, and the About window is still shown.
    EXPECT_EQ(fake::state().opened_urls, std::vector<std::string>{std::string(maker_site_url())});
    EXPECT_TRUE(f.app.show_about);
}

TEST(AboutWindow, ClosesBothWaysAndOpensAgain) {
    Fixture f;
    f.open_at("12");
    click_item(f.driver, f.app, trace::kind::button, "閉じる");
    EXPECT_FALSE(f.app.show_about);
    // One more frame, so the trace comes from a frame drawn with show_about off.
    f.driver.frame(f.app);
    EXPECT_EQ(trace::find(trace::kind::window, title), nullptr);

    handle_action(f.app, Action::ShowAbout);
    f.driver.frames(f.app, 3);
    ASSERT_NE(trace::find(trace::kind::window, title), nullptr);
    // Reopened, then closed by the window's own close control instead of the button.
    test::click_at(f.driver, f.app, test::close_control_of(title, window_id::about));
    EXPECT_FALSE(f.app.show_about);
}

TEST(AboutWindow, StaysCentredAndCannotBeDragged) {
    Fixture f;
    f.open_at("12");
    // The shared check covers both staying at the centre and not moving when dragged.
    test::expect_anchored_at_centre(f.driver, f.app, title);
}

}  // namespace
}  // namespace mireldon

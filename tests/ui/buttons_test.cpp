/*
 * Tests the styled, soft and link buttons in real frames through a frame driver. Each test reads
 * the drawn boxes, label sizes and colours from the trace, and the ink from the draw data. The
 * sizing table, the colour of each kind and the full-width soft button are each checked in a
 * single frame. The ink test redraws every label at three sizes, and the link test drives a hover,
 * a press and a release, then reads the fake platform's opened addresses.
 */
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include "draw_data_util.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {
namespace {

TEST(Buttons, SizeAndPaddingTable) {
    test::FrameDriver driver;
    struct Case {
        float size, label, height, padding;
    };
    // The rows fit a label size of max(size, 12), a height of max(label + 14, 28) and a padding of
    // half the label clamped to 6..20. For example, size 8 draws a 12-point label in a 28-point
    // button, and size 60 a 74-point button with padding 20 rather than 30.
    for (const Case& c : {Case{12, 12, 28, 6}, Case{13, 13, 28, 6.5f}, Case{20, 20, 34, 10},
                          Case{24, 24, 38, 12}, Case{8, 12, 28, 6}, Case{60, 60, 74, 20}}) {
        Response r;
        float padding_after = 0;
        driver.frame([&] {
            ImGui::Begin("buttons");
            // The returned Response's box gives the button height that is compared.
            r = styled_button("保存", ButtonKind::Primary, c.size);
            padding_after = styled_button_padding(c.size);
            ImGui::End();
        });
        EXPECT_EQ(r.max.y - r.min.y, c.height) << c.size;
        EXPECT_EQ(padding_after, c.padding) << c.size;
        const trace::Drawn* d = trace::find(trace::kind::button, "保存");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size, c.label) << c.size;
    }
}

TEST(Buttons, KindsLooks) {
    test::FrameDriver driver;
    driver.frame([&] {
        ImGui::Begin("kinds");
        styled_button("p", ButtonKind::Primary, 12);
        styled_button("s", ButtonKind::Secondary, 12);
        styled_button("d", ButtonKind::Danger, 12);
        styled_button("n", ButtonKind::Plain, 12);
        ImGui::End();
    });
    // The traced colour is the label's: white on primary, dark text on secondary, red on danger
    // and grey on plain.
    EXPECT_EQ(trace::find(trace::kind::button, "p")->color, IM_COL32(255, 255, 255, 255));
    EXPECT_EQ(trace::find(trace::kind::button, "s")->color, IM_COL32(28, 28, 30, 255));
    EXPECT_EQ(trace::find(trace::kind::button, "d")->color, IM_COL32(255, 59, 48, 255));
    EXPECT_EQ(trace::find(trace::kind::button, "n")->color, IM_COL32(142, 142, 147, 255));
}

TEST(Buttons, SoftButtonSpansTheWidth) {
    test::FrameDriver driver;
    Response r;
    driver.frame([&] {
        ImGui::SetNextWindowSize(ImVec2(416, 200));
        ImGui::Begin("soft", nullptr, ImGuiWindowFlags_NoSavedSettings);
        // With item width −1 the soft button fills the content region, so its width equals avail,
        // which is measured before the button is drawn.
        ImGui::PushItemWidth(-1);
        float avail = ImGui::GetContentRegionAvail().x;
        r = soft_button("短い", 12);
        EXPECT_EQ(r.max.x - r.min.x, avail);
        ImGui::End();
    });
    // The same height as a styled button at 12 in the table above.
    EXPECT_EQ(r.max.y - r.min.y, 28);
}

// The face's line is taller than the em that sizes a button: the label's ink must still
// sit in the middle of the button, whole, at every size.
TEST(Buttons, LabelInkIsCentredAndWholeAtEverySize) {
    test::FrameDriver driver;
    struct Case {
        const char* label;
        ButtonKind kind;  // Plain stands for the soft button here
        ImU32 text;
    };
    // The labels mix emoji from a fall-back face, full-width brackets and Latin text, so the ink
    // depends on more than one face's metrics.
    const Case cases[] = {
        {"📂  開く", ButtonKind::Primary, palette::white},
        {"💾  保存", ButtonKind::Primary, palette::white},
        {"名前を付けて保存", ButtonKind::Secondary, palette::text_primary},
        {"保存（Ctrl+Enter）", ButtonKind::Primary, palette::white},
        {"🗑  選択行を削除", ButtonKind::Danger, palette::danger_red},
        {"フィルター解除", ButtonKind::Secondary, palette::text_primary},
        {"次へ", ButtonKind::Secondary, palette::text_primary},
        {"Zorvikの関連ツールを見る", ButtonKind::Plain, palette::text_primary},
    };
    for (float size : {12.0f, 18.0f, 24.0f}) {
        for (const Case& c : cases) {
            Response r;
            driver.frame([&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(600, 200));
                ImGui::Begin("ink", nullptr,
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
                r = c.kind == ButtonKind::Plain ? soft_button(c.label, size)
                                                : styled_button(c.label, c.kind, size);
                ImGui::End();
            });
            // The ink box bounds the glyphs drawn in the label's colour in that window.
            const draw_test::Box ink = draw_test::window_text_ink("ink", c.text);
            ASSERT_FALSE(ink.empty()) << c.label << " at " << size;
            const ImVec2 mid((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
            // Centred within one point each way, and lying wholly inside the button's box.
            EXPECT_NEAR(ink.centre().x, mid.x, 1.0f) << c.label << " at " << size;
            EXPECT_NEAR(ink.centre().y, mid.y, 1.0f) << c.label << " at " << size;
            EXPECT_GE(ink.min.y, r.min.y) << c.label << " at " << size;
            EXPECT_LE(ink.max.y, r.max.y) << c.label << " at " << size;
            EXPECT_GE(ink.min.x, r.min.x) << c.label << " at " << size;
            EXPECT_LE(ink.max.x, r.max.x) << c.label << " at " << size;
        }
    }
}

TEST(Buttons, MakerLinkOpensTheSite) {
    test::FrameDriver driver;
    // The link is drawn every frame so that its hover and click state carry across frames.
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("link", nullptr, ImGuiWindowFlags_NoSavedSettings);
        maker_site_link("Zorvikの関連ツールを見る", 14, IM_COL32(142, 142, 147, 255));
        ImGui::End();
    };
    driver.frame(draw);
    const trace::Drawn* d = trace::find(trace::kind::link, "Zorvikの関連ツールを見る");
    ASSERT_NE(d, nullptr);
    ImVec2 c((d->min.x + d->max.x) / 2, (d->min.y + d->max.y) / 2);
    // Hover, press and release each take a frame, and only after the release has the address been
    // opened, once.
    driver.mouse_move(c);
    driver.frame(draw);
    driver.mouse_button(0, true);
    driver.frame(draw);
    driver.mouse_button(0, false);
    driver.frame(draw);
    ASSERT_EQ(fake::state().opened_urls.size(), 1u);
    EXPECT_EQ(fake::state().opened_urls[0], maker_site_url());
    EXPECT_EQ(std::string(maker_site_url()).rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace mireldon

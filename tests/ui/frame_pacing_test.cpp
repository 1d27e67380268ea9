// When the window draws: the pacing of frame requests and the frames that let the
// toolkit's hover delays pass without input.
#include "main/frame_pacing.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cfloat>

#include "app/app.h"
#include "app/app_update.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

// A request for the next frame counts from the start of the frame that made it, so a
// slow frame does not stretch the 50 and 60 ms steps of the loading view and the message.
TEST(FramePacing, RequestsCountFromTheFrameStart) {
    struct Case {
        int frame_ms;  // how long the asking frame took
        std::optional<double> asked;
        int wait_ms;  // at the frame's end
    };
    for (const Case& c : {Case{20, 0.050, 30}, Case{16, 0.060, 44}, Case{70, 0.050, 0},
                          Case{20, std::nullopt, -1}, Case{0, 0.0505, 51}}) {
        SCOPED_TRACE(c.frame_ms);
        FramePacer pacer;
        const Clock::time_point start = Clock::time_point{} + std::chrono::seconds(5);
        for (int i = 0; i < FramePacer::settle_frames; ++i)
            pacer.frame_drawn(start, false, std::nullopt);
        pacer.frame_drawn(start, false, c.asked);
        EXPECT_EQ(pacer.wait_ms(start + milliseconds(c.frame_ms)), c.wait_ms);
    }
}

TEST(FramePacing, InputIsFollowedByTheSettleFramesOnly) {
    FramePacer pacer;
    const Clock::time_point t{};
    pacer.frame_drawn(t, true, std::nullopt);
    for (int i = 0; i < FramePacer::settle_frames; ++i) {
        EXPECT_EQ(pacer.wait_ms(t), 0);
        pacer.frame_drawn(t, false, std::nullopt);
    }
    EXPECT_EQ(pacer.wait_ms(t), -1);
}

ImVec2 centre(const trace::Drawn& d) {
    return ImVec2((d.min.x + d.max.x) / 2, (d.min.y + d.max.y) / 2);
}

// The pointer comes to rest on "ヘルプ" and nothing else happens: the frames the update
// asks for carry the toolkit's hover delay, the tooltip shows, and then the window
// goes back to waiting for input.
TEST(HoverFrames, HelpTooltipAppearsWithoutInputAfterTheDelay) {
    fake::reset();
    test::FrameDriver driver;
    App app = create_app(driver.context(), {"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    const trace::Drawn* help = trace::find("button", "ヘルプ");
    ASSERT_NE(help, nullptr);
    driver.mouse_move(centre(*help));
    driver.frame(app);
    ASSERT_EQ(trace::find("tooltip", "Mireldon について"), nullptr);

    double shown_at = -1.0, last_frame = 0.0;
    int frames = driver.idle(app, 30.0, [&](double t) {
        last_frame = t;
        if (shown_at < 0.0 && trace::find("tooltip", "Mireldon について")) shown_at = t;
    });
    ASSERT_GE(shown_at, 0.0) << "no tooltip after " << frames << " idle frames";
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_GE(shown_at, style.HoverDelayShort);
    // The toolkit's tooltip window is on screen in the last frame drawn.
    EXPECT_NE(trace::find("tooltip", "Mireldon について"), nullptr);
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active && !tip->Hidden);
    // And then no more frames until input comes.
    EXPECT_LT(last_frame, 2.0);
    EXPECT_FALSE(app.repaint_after.has_value());
}

TEST(HoverFrames, AnIdleWindowDrawsOnlyItsSettleFrames) {
    fake::reset();
    test::FrameDriver driver;
    App app = create_app(driver.context(), {"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    driver.mouse_move(ImVec2(-FLT_MAX, -FLT_MAX));  // the pointer left the window
    driver.frame(app);
    EXPECT_EQ(driver.idle(app, 30.0), FramePacer::settle_frames);
    EXPECT_FALSE(app.repaint_after.has_value());
}

}  // namespace
}  // namespace mireldon

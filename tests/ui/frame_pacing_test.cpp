// When the window draws: the pacing of frame requests and the frames that let the
// toolkit's hover delays pass without input.
#include "main/frame_pacing.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <deque>

#include "app/app.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/app_update.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

ImVec2 centre(const trace::Drawn& d) {
    return ImVec2((d.min.x + d.max.x) / 2, (d.min.y + d.max.y) / 2);
}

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

// After input the window draws its settle frames, then goes on while the toolkit has
// input queued or a frame still draws something new (up to a cap), then waits.
TEST(FramePacing, DrawsUntilInputIsTakenAndTheFramesStopChanging) {
    struct Case {
        const char* name;
        std::vector<FrameFacts> after_input;  // the idle frames' facts, in order
        int frames;                           // those drawn before the wait for input
    };
    const FrameFacts same{false, 1}, queued{true, 1};
    std::vector<FrameFacts> changing, queue_then_change = {queued, queued, queued, queued, queued};
    for (std::uint64_t i = 0; i < 30; ++i) changing.push_back({false, 100 + i});
    queue_then_change.push_back({false, 2});
    queue_then_change.push_back({false, 2});
    const std::vector<Case> cases = {
        {"nothing changes", {same, same, same, same, same}, FramePacer::settle_frames},
        {"queued input", {same, queued, queued, queued, queued, queued, same, same}, 7},
        {"a change, then none", queue_then_change, 7},
        {"changes in every frame", changing, FramePacer::max_changing_frames},
    };
    const Clock::time_point t{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer;
        pacer.frame_drawn(t, true, std::nullopt, same);
        int drawn = 0;
        for (const FrameFacts& f : c.after_input) {
            if (pacer.wait_ms(t) != 0) break;
            pacer.frame_drawn(t, false, std::nullopt, f);
            ++drawn;
        }
        EXPECT_EQ(drawn, c.frames);
        EXPECT_EQ(pacer.wait_ms(t), -1);
    }
}

// Keys that arrive together, as a fast typist's do, reach the search field in full
// without any further input: the toolkit hands them out one per frame.
TEST(FramePacing, ABurstOfKeysIsAppliedWithoutFurtherInput) {
    test::FrameDriver driver;
    App app = test::app_with_table({"maker"}, {{"KAWASAKI"}}, test::TableFile{});
    driver.frames(app, 2);
    const trace::Drawn* open = trace::find(trace::kind::button, "🔍  検索");
    ASSERT_NE(open, nullptr);
    driver.click(app, centre(*open));
    driver.mouse_move(ImVec2(-FLT_MAX, -FLT_MAX));  // away, so no hover frames come
    driver.frame(app);
    driver.idle(app, 5.0);
    ASSERT_TRUE(app.show_search);

    // One batch: every key's press, its character and its release, then Enter.
    for (char c : std::string("KAWASAKI")) {
        const auto key = static_cast<ImGuiKey>(ImGuiKey_A + (c - 'A'));
        driver.key(key, true);
        driver.chars(std::string(1, c));
        driver.key(key, false);
    }
    driver.key(ImGuiKey_Enter, true);
    driver.key(ImGuiKey_Enter, false);
    driver.frame(app);
    EXPECT_NE(app.search_query, "KAWASAKI");  // the toolkit has not handed it all out yet
    driver.idle(app, 5.0);
    EXPECT_EQ(app.search_query, "KAWASAKI");
    EXPECT_FALSE(toolkit::input_events_queued());
    EXPECT_TRUE(app.current_hit.has_value());  // the Enter after the letters came through too
}

// A modifier change waits for the frame after a key pressed before it in the same batch.
TEST(FramePacing, AModifierChangeAfterAKeyPressWaitsAFrame) {
    using E = QueuedEvent;
    struct Case {
        std::vector<E> queued;
        std::size_t now;
    };
    for (const Case& c :
         {Case{{}, 0}, Case{{E::KeyPress, E::ModifierChange, E::Other}, 1},
          Case{{E::ModifierChange, E::KeyPress, E::KeyPress, E::Other}, 4},
          Case{{E::Other, E::KeyPress, E::Other, E::ModifierChange, E::KeyPress}, 3},
          Case{{E::ModifierChange, E::ModifierChange}, 2}})
        EXPECT_EQ(events_for_frame(c.queued), c.now);
}

// Ctrl+C typed fast: the press of C and the release of Ctrl come in one batch, and the
// copy still happens, as the shell hands the batch over.
TEST(FramePacing, AFastShortcutIsNotLost) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, {{"copied"}}, test::TableFile{""});
    app.selected_rows = {0};
    driver.frames(app, 2);
    struct Event {
        QueuedEvent kind;
        ImGuiKey key;
        bool down;
    };
    std::deque<Event> queued = {{QueuedEvent::ModifierChange, ImGuiMod_Ctrl, true}};
    auto frame = [&] {
        std::vector<QueuedEvent> kinds;
        for (const Event& e : queued) kinds.push_back(e.kind);
        for (std::size_t n = events_for_frame(kinds); n > 0; --n) {
            driver.key(queued.front().key, queued.front().down);
            queued.pop_front();
        }
        driver.frame(app);
    };
    frame();
    queued.insert(queued.end(), {{QueuedEvent::KeyPress, ImGuiKey_C, true},
                                 {QueuedEvent::ModifierChange, ImGuiMod_Ctrl, false},
                                 {QueuedEvent::Other, ImGuiKey_C, false}});
    frame();
    frame();
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(fake::state().clipboard, "copied");
}

// The pointer comes to rest on "ヘルプ" and nothing else happens: the frames the update
// asks for carry the toolkit's hover delay, the tooltip shows, and then the window
// goes back to waiting for input.
TEST(HoverFrames, HelpTooltipAppearsWithoutInputAfterTheDelay) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    const trace::Drawn* help = trace::find(trace::kind::button, "ヘルプ");
    ASSERT_NE(help, nullptr);
    driver.mouse_move(centre(*help));
    driver.frame(app);
    ASSERT_EQ(trace::find(trace::kind::tooltip, "Mireldon について"), nullptr);

    double shown_at = -1.0, last_frame = 0.0;
    int frames = driver.idle(app, 30.0, [&](double t) {
        last_frame = t;
        if (shown_at < 0.0 && trace::find(trace::kind::tooltip, "Mireldon について")) shown_at = t;
    });
    ASSERT_GE(shown_at, 0.0) << "no tooltip after " << frames << " idle frames";
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_GE(shown_at, style.HoverDelayShort);
    // The toolkit's tooltip window is on screen in the last frame drawn.
    EXPECT_NE(trace::find(trace::kind::tooltip, "Mireldon について"), nullptr);
    EXPECT_TRUE(toolkit::tooltip_on_screen());
    // And then no more frames until input comes.
    EXPECT_LT(last_frame, 2.0);
    EXPECT_FALSE(app.repaint_after.has_value());
}

TEST(HoverFrames, AnIdleWindowDrawsOnlyItsSettleFrames) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    driver.mouse_move(ImVec2(-FLT_MAX, -FLT_MAX));  // the pointer left the window
    driver.frame(app);
    EXPECT_EQ(driver.idle(app, 30.0), FramePacer::settle_frames);
    EXPECT_FALSE(app.repaint_after.has_value());
}

}  // namespace
}  // namespace mireldon

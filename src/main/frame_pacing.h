// When the window shell draws its next frame: at once for a few frames after input,
// at the time an update asked for (counted from the start of the frame that asked),
// and otherwise only when input comes.
#pragma once
#include <chrono>
#include <optional>

namespace mireldon {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Idle frames drawn after the last input, so the toolkit's layout settles
    // (auto-sized panels take a frame to learn their size).
    static constexpr int settle_frames = 3;

    // A frame that started at `start` has been drawn; `repaint_after` is the time
    // its update asked for the next one, in seconds.
    void frame_drawn(Clock::time_point start, bool had_input, std::optional<double> repaint_after) {
        settle_ = had_input ? settle_frames : (settle_ > 0 ? settle_ - 1 : 0);
        asked_ = repaint_after.has_value();
        if (asked_)
            deadline_ = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(*repaint_after));
    }

    // How long to wait for input at `now` before drawing anyway; none: no limit.
    std::optional<Clock::duration> wait(Clock::time_point now) const {
        if (settle_ > 0) return Clock::duration::zero();
        if (!asked_) return std::nullopt;
        return deadline_ > now ? deadline_ - now : Clock::duration::zero();
    }

    // The same in whole milliseconds (rounded up, so the frame is never early); -1: no limit.
    int wait_ms(Clock::time_point now) const {
        auto w = wait(now);
        if (!w) return -1;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*w).count());
    }

  private:
    int settle_ = settle_frames;
    bool asked_ = false;
    Clock::time_point deadline_{};
};

}  // namespace mireldon

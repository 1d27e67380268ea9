// How the window shell hands the window's events to the toolkit and starts its frames.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "main/frame_pacing.h"

namespace mireldon {

QueuedEvent queued_event_kind(const SDL_Event& event);

// The window's events waiting for the toolkit, handed to it frame by frame. The toolkit's
// backend must have been set up for the window.
class ShellEvents {
  public:
    explicit ShellEvents(std::uint32_t window_id) : window_id_(window_id) {}

    void push(const SDL_Event& event) { queued_.push_back(event); }
    bool empty() const { return queued_.empty(); }

    // Hands the toolkit the events that go to it before the next frame, taking them out of
    // the queue; `also` sees each one after the toolkit.
    void hand_to_toolkit(const std::function<void(const SDL_Event&)>& also = {});

  private:
    void hand_one(const SDL_Event& event) const;

    std::uint32_t window_id_;
    std::deque<SDL_Event> queued_;
    std::vector<QueuedEvent> kinds_;
};

// The backend's start of a frame (the display size, the time step, the cursor), without
// the pointer position it reads from the global mouse state: the events carry every
// position, and that state can lag behind them. `backend_frame` stands for the backend's
// own start (a test gives one whose global state lags).
void start_backend_frame(void (*backend_frame)());
void start_backend_frame();

}  // namespace mireldon

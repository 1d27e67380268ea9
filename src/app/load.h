// Starting a background load and taking its messages at the start of each frame.
#pragma once
#include <chrono>
#include <filesystem>

#include "app/app.h"

namespace mireldon {

// A new channel and a detached thread running the load worker; any earlier load is abandoned.
void start_load(App& app, std::filesystem::path path);
// The first step of every frame: takes every waiting message and finishes the load on Done.
// A failure is told in the frame after the one that found it (see held_load_failure).
void poll_load(App& app);
// `frame_count`: the frames the window has begun, this one included.
void show_held_load_failure(App& app, int frame_count);

// Waits until no load thread runs, at most `limit`; false when one still runs then. The
// program never waits for its loads (an abandoned one runs to its end unwatched); the tests
// do, so that none outlives the test that started it.
bool wait_for_load_threads(std::chrono::milliseconds limit);

// While one exists, and until its release, the threads of loads started meanwhile wait
// before they touch their file: at start-up they would take the processor from the
// window's first picture.
class LoadHold {
  public:
    LoadHold();
    ~LoadHold() { release(); }
    LoadHold(const LoadHold&) = delete;
    LoadHold& operator=(const LoadHold&) = delete;
    void release();

  private:
    bool held_ = true;
};

}  // namespace mireldon

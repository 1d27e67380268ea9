// Starting a background load and taking its messages at the start of each frame.
#pragma once
#include <filesystem>

#include "app/app.h"

namespace mireldon {

// A new channel and a detached thread running the load worker; any earlier load is abandoned.
void start_load(App& app, std::filesystem::path path);
// The first step of every frame: takes every waiting message and finishes the load on Done.
// A failure is told in the frame after the one that found it (see held_load_failure).
void poll_load(App& app);
void show_held_load_failure(App& app);

}  // namespace mireldon

// One frame of the program.
#pragma once
#include "app/app.h"

namespace mireldon {

// Called by the window shell between the toolkit's NewFrame and Render.
void app_update(App& app);

// The transient message: counted down by the frame time, then drawn above everything.
void draw_toast(App& app);

// The toolkit's hover and tooltip delays run on frame time: while the pointer rests
// over the window, frames keep coming until they have passed.
constexpr double hover_frame_interval = 0.050;
void request_hover_frames(App& app);

}  // namespace mireldon

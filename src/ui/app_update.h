// One frame of the program.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

// Called by the window shell between the toolkit's NewFrame and Render; a new font size
// is applied to `appearance` after the frame's actions.
void app_update(App& app, Appearance& appearance);

// The toolkit's hover and tooltip delays run on frame time: while the pointer rests
// over the window, frames keep coming, this far apart, until they have passed.
constexpr double hover_frame_interval = 0.050;

}  // namespace mireldon

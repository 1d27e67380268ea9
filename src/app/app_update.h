// One frame of the program.
#pragma once
#include "app/app.h"

namespace mireldon {

// Called by the window shell between the toolkit's NewFrame and Render.
void app_update(App& app);

// The transient message: counted down by the frame time, then drawn above everything.
void draw_toast(App& app);

}  // namespace mireldon

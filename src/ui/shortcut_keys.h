// The frame's keys handed to the shortcuts, and their presses taken from later widgets.
#pragma once
#include "app/app.h"

namespace mireldon {

// Reads the shortcut keys of this frame, has the shortcuts append their codes, and keeps
// the presses they used from every widget drawn after it, whatever has the focus.
// Called once per frame before anything is drawn.
void take_shortcut_keys(App& app);

}  // namespace mireldon

// Keyboard shortcuts, turned into actions before anything is drawn.
#pragma once
#include "app/app.h"

namespace mireldon {

void handle_shortcuts(App& app);

}  // namespace mireldon

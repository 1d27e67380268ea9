// The dispatcher of the frame's deferred commands.
#pragma once
#include "app/app.h"

namespace mireldon {

void handle_action(App& app, Action action);

}  // namespace mireldon

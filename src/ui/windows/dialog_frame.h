// What the floating dialog windows share: the window with its heading-style title and
// close control, and the vertical space between their items.
#pragma once
#include <imgui.h>

#include <functional>

#include "ui/appearance.h"
#include "ui/window_fit.h"

namespace mireldon {

// `window` with its title in the heading text style and `body` as its contents; its close
// control clears `shown` after the window. The window's own `open` is not used.
void dialog_window(const Appearance& appearance, bool& shown, FittedWindow window,
                   const std::function<void()>& body);

// `h` of space before the next item, in addition to the toolkit's item spacing.
void add_space(float h);

}  // namespace mireldon

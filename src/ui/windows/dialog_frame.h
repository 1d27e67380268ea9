// What the floating dialog windows share: the window with its heading-style title and
// close control, and the vertical space between their items.
#pragma once
#include <imgui.h>

#include <functional>

#include "ui/appearance.h"

namespace mireldon {

// Places the next window with its centre on the centre of the main window's content
// area, in every frame; such a window cannot be dragged.
void anchor_next_window_at_centre();

// A window titled `title` in the heading text style, without a collapse control, with
// `body` as its contents; its close control clears `shown` after the window.
void dialog_window(const Appearance& appearance, bool& shown, const char* title,
                   ImGuiWindowFlags flags, const std::function<void()>& body);

// `h` of space before the next item, in addition to the toolkit's item spacing.
void add_space(float h);

}  // namespace mireldon

// The status bar at the bottom of the window: the status line with the blank-filter
// count on the left, the selected-row count and the maker's link on the right.
#pragma once
#include <cstddef>
#include <optional>

#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

// The number of rows the blank-cell filter shows; none while it is off (the frame
// benchmark reads it too).
std::optional<std::size_t> status_filter_count(const App& app);

// Draws the band into the current panel.
void status_panel_body(const App& app, const Appearance& appearance);

}  // namespace mireldon

// The grid's shown-row list for the frame, kept in App from one change of the table to
// the next.
#pragma once
#include <cstddef>
#include <vector>

#include "app/app.h"

namespace mireldon {

// Equal to shown_row_indices(app.rows, app.blank_filter); valid until the table changes.
const std::vector<std::size_t>& grid_shown_rows(const App& app);

}  // namespace mireldon

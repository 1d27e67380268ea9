// The grid's shown-row list for the frame. Walking a million row handles to test the
// filter column costs more than a frame may, so the list is kept from frame to frame
// while the rows are the very same handles and the filter column is the same.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "model/row.h"

namespace mireldon {

// Equal to shown_row_indices(rows, filter_col); valid until the next call.
const std::vector<std::size_t>& grid_shown_rows(const Rows& rows,
                                                std::optional<std::size_t> filter_col);

}  // namespace mireldon

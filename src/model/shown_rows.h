// The blank-cell filter's rule and the list of rows it leaves shown; the grid, the range
// selection, "select all" and the search all take their rows from here.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "model/row.h"

namespace mireldon {

// True when the row has no cell `col` or that cell is only white space.
bool is_blank_in(const Row& row, std::size_t col);

// The indices of the shown rows in ascending order: every row without a filter column,
// else the rows that are blank in it.
std::vector<std::size_t> shown_row_indices(const Rows& rows, std::optional<std::size_t> filter_col);

}  // namespace mireldon

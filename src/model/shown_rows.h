// The blank-cell filter's rule and the list of rows it leaves shown; the grid, the range
// selection, "select all" and the search all take their rows from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/row.h"

namespace mireldon {

// True when the row has no cell `col` or that cell is only white space.
bool is_blank_in(const Row& row, std::size_t col);

// The indices of the shown rows in ascending order: every row without a filter column,
// else the rows that are blank in it.
std::vector<std::size_t> shown_row_indices(const Rows& rows, std::optional<std::size_t> filter_col);

// The shown-row list kept while the table stays the same. Walking a million rows to test
// the filter column costs more than a frame may, so whether the list still holds is told
// by the table's change count, not by looking at the rows.
struct ShownRowsCache {
    std::optional<std::uint64_t> generation;  // none: nothing kept yet
    // Also compared, at no cost: a table replaced or a filter set without counting a change
    // is still noticed when its length, its storage or its filter column differs.
    std::size_t row_count = 0;
    const Row* row_data = nullptr;
    std::optional<std::size_t> filter_col;
    std::vector<std::size_t> shown;
};

// Equal to shown_row_indices(rows, filter_col) when `generation` changes with every change
// of the rows and the filter; computed afresh only when it did change. Valid until the
// cache is used again.
const std::vector<std::size_t>& cached_shown_rows(ShownRowsCache& cache, const Rows& rows,
                                                  std::optional<std::size_t> filter_col,
                                                  std::uint64_t generation);

}  // namespace mireldon

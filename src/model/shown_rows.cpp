/*
 * Lists the row indices the blank-cell filter leaves shown and keeps that list between calls.
 * cached_shown_rows rebuilds it through shown_row_indices only when the change count, row count,
 * row storage address or filter column differs from the last call.
 */
#include "model/shown_rows.h"

#include <numeric>

#include "model/text_space.h"

namespace mireldon {

bool is_blank_in(const Row& row, std::size_t col) {
    // A row too short to have the filter column counts as blank there, so it stays shown: a 2-cell
    // row with filter column 3 is kept.
    return col >= row.size() || is_blank(row[col]);
}

std::vector<std::size_t> shown_row_indices(const Rows& rows,
                                           std::optional<std::size_t> filter_col) {
    std::vector<std::size_t> out;
    if (!filter_col) {
        out.resize(rows.size());
        std::iota(out.begin(), out.end(), std::size_t{0});
        return out;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (is_blank_in(rows[i], *filter_col)) out.push_back(i);
    return out;
}

const std::vector<std::size_t>& cached_shown_rows(ShownRowsCache& cache, const Rows& rows,
                                                  std::optional<std::size_t> filter_col,
                                                  std::uint64_t generation) {
    // A hit needs all four keys to match; one difference rebuilds the list and stores the new
    // keys.
    if (cache.generation == generation && cache.row_count == rows.size() &&
        cache.row_data == rows.data() && cache.filter_col == filter_col)
        return cache.shown;
    cache.shown = shown_row_indices(rows, filter_col);
    cache.generation = generation;
    cache.row_count = rows.size();
    cache.row_data = rows.data();
    cache.filter_col = filter_col;
    return cache.shown;
}

}  // namespace mireldon

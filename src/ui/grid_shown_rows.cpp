#include "ui/grid_shown_rows.h"

#include <numeric>

#include "model/shown_rows.h"

namespace mireldon {

namespace {

struct ShownRowsCache {
    // The handles the filtered list was computed from. Holding them keeps their rows
    // alive, so a handle seen again is the same immutable row, never a new one that
    // happens to reuse its memory.
    Rows rows;
    std::optional<std::size_t> filter_col;
    std::vector<std::size_t> shown;
};

ShownRowsCache& cache() {
    static ShownRowsCache c;
    return c;
}

bool same_handles(const Rows& a, const Rows& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].same_as(b[i])) return false;
    return true;
}

}  // namespace

const std::vector<std::size_t>& grid_shown_rows(const Rows& rows,
                                                std::optional<std::size_t> filter_col) {
    ShownRowsCache& c = cache();
    if (!filter_col) {
        // Every row: the list depends on the count alone.
        if (c.filter_col || c.shown.size() != rows.size()) {
            c.rows.clear();
            c.filter_col.reset();
            c.shown.resize(rows.size());
            std::iota(c.shown.begin(), c.shown.end(), std::size_t{0});
        }
        return c.shown;
    }
    if (c.filter_col != filter_col || !same_handles(c.rows, rows)) {
        c.shown = shown_row_indices(rows, filter_col);
        c.rows = rows;
        c.filter_col = filter_col;
    }
    return c.shown;
}

}  // namespace mireldon

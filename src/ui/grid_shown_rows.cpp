#include "ui/grid_shown_rows.h"

#include <algorithm>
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

// Past this many replaced rows the list is computed afresh rather than patched.
constexpr std::size_t max_patched_rows = 16;

// Patches the kept list for the rows whose handles were replaced (an edit replaces one);
// false, with nothing changed, when the row count differs or too many were replaced.
bool patch(ShownRowsCache& c, const Rows& rows, std::size_t filter_col) {
    if (c.rows.size() != rows.size()) return false;
    std::vector<std::size_t> replaced;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (c.rows[i].same_as(rows[i])) continue;
        if (replaced.size() == max_patched_rows) return false;
        replaced.push_back(i);
    }
    for (std::size_t i : replaced) {
        c.rows[i] = rows[i];
        const auto at = std::lower_bound(c.shown.begin(), c.shown.end(), i);
        const bool listed = at != c.shown.end() && *at == i;
        const bool blank = is_blank_in(rows[i], filter_col);
        if (blank && !listed)
            c.shown.insert(at, i);
        else if (!blank && listed)
            c.shown.erase(at);
    }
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
    if (c.filter_col != filter_col || !patch(c, rows, *filter_col)) {
        c.shown = shown_row_indices(rows, filter_col);
        c.rows = rows;
        c.filter_col = filter_col;
    }
    return c.shown;
}

}  // namespace mireldon

/*
 * Returns the grid's shown-row list through the cache held in App, passing the table generation
 * along with the rows and blank filter.
 */
#include "ui/grid_shown_rows.h"

namespace mireldon {

const std::vector<std::size_t>& grid_shown_rows(const App& app) {
    return cached_shown_rows(app.shown_rows_cache, app.rows, app.blank_filter,
                             app.table_generation);
}

}  // namespace mireldon

#include "ui/grid_hits.h"

namespace mireldon {

// Selection and starting an edit by clicking come with their own feature; until then a
// click in the grid does nothing.
void run_row_click_paths(App&, const LaidOutRow&, const GridPointerInput&) {}

}  // namespace mireldon

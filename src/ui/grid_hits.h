// Where the cells of one laid-out grid row lie on screen in this frame: what the row's
// click paths look at after the row's last cell has been drawn.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <vector>

#include "app/app.h"
#include "ui/grid_pointer.h"

namespace mireldon {

struct CellRect {
    std::size_t col;  // visible-column position
    ImVec2 min, max;  // screen points, the 6-point gaps outside
};

struct LaidOutRow {
    std::size_t position = 0;  // in the shown-row list
    std::size_t row = 0;       // data-row index
    ImVec2 row_number_min, row_number_max;
    std::vector<CellRect> cells;  // in display order
};

// Runs the click paths of one laid-out row: what a click, double click or secondary
// click on it does to the selection and the edits.
void run_row_click_paths(App& app, const LaidOutRow& row, const GridPointerInput& input);

}  // namespace mireldon

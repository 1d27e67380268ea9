// What a click in the grid body does: where the cells of one laid-out row lie on screen
// in this frame, which of them the pointer hit, and the row's click paths that select
// rows and start a cell edit.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <optional>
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

// Writes back an open in-grid edit, then opens the cell (`col` a visible position) in the
// cell editor window when its text has several lines, is HTML or a web address and is no
// code number, else in the in-grid editor. Exported also for the tests of that choice.
void begin_cell_edit(App& app, std::size_t row, std::size_t col);

}  // namespace mireldon

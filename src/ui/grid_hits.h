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

// What the data cells of one row recorded in this frame.
struct RowHits {
    std::optional<std::size_t> click_col;         // hit by a single primary click
    std::optional<std::size_t> double_click_col;  // hit by a double click
    bool secondary = false;                       // a secondary click hit a data cell
};

// Records into `hits` what the frame's pointer did to one data cell; a later cell of the
// row that also holds the pointer overwrites the column.
void record_cell_hit(RowHits& hits, ImVec2 min, ImVec2 max, std::size_t col,
                     const GridPointerInput& input);

// Runs the click paths of one laid-out row: what a click, double click or secondary
// click on it does to the selection and the edits.
void run_row_click_paths(App& app, const LaidOutRow& row, const GridPointerInput& input);

// A click's change of the selection: a shift range over the shown rows from the anchor,
// a ctrl toggle, or the row alone.
void select_rows_on_click(App& app, std::size_t row, bool ctrl, bool shift);

// Writes back an open in-grid edit, then opens the cell (`col` a visible position) in the
// cell editor window when its text has several lines, is HTML or a web address and is no
// code number, else in the in-grid editor.
void begin_cell_edit(App& app, std::size_t row, std::size_t col);

}  // namespace mireldon

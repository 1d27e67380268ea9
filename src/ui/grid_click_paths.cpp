#include "ui/grid_click_paths.h"

#include <algorithm>
#include <utility>

#include "app/cell_edit.h"
#include "detect/code_number.h"
#include "detect/text_kind.h"
#include "model/shown_rows.h"

namespace mireldon {

namespace {

// What the data cells of one row recorded in this frame.
struct RowHits {
    std::optional<std::size_t> click_col;         // hit by a single primary click
    std::optional<std::size_t> double_click_col;  // hit by a double click
    bool secondary = false;                       // a secondary click hit a data cell
};

// Edges included.
bool contains(ImVec2 min, ImVec2 max, const std::optional<ImVec2>& p) {
    return p && min.x <= p->x && p->x <= max.x && min.y <= p->y && p->y <= max.y;
}

bool primary_click(const GridPointerInput& in) {
    return in.primary_released && !in.decidedly_dragging;
}

bool only_selected(const App& app, std::size_t row) {
    return app.selected_rows.size() == 1 && *app.selected_rows.begin() == row;
}

// Records into `hits` what the frame's pointer did to one data cell; a later cell of the
// row that also holds the pointer overwrites the column.
void record_cell_hit(RowHits& hits, ImVec2 min, ImVec2 max, std::size_t col,
                     const GridPointerInput& input) {
    if (!contains(min, max, input.pointer_pos)) return;
    if (primary_click(input)) {
        if (input.double_clicked)
            hits.double_click_col = col;
        else
            hits.click_col = col;
    } else if (input.secondary_released && !input.decidedly_dragging) {
        hits.secondary = true;
    }
}

// A click's change of the selection: a shift range over the shown rows from the anchor,
// a ctrl toggle, or the row alone.
void select_rows_on_click(App& app, std::size_t row, bool ctrl, bool shift) {
    if (shift && app.anchor_row) {
        const std::size_t lo = std::min(*app.anchor_row, row), hi = std::max(*app.anchor_row, row);
        if (!ctrl) app.selected_rows.clear();
        // A fresh list rather than the grid's kept one: the body is walking that list
        // while this runs.
        const std::vector<std::size_t> shown = shown_row_indices(app.rows, app.blank_filter);
        for (auto it = std::lower_bound(shown.begin(), shown.end(), lo);
             it != shown.end() && *it <= hi; ++it)
            app.selected_rows.insert(app.selected_rows.end(), *it);
        return;
    }
    if (ctrl) {
        if (!app.selected_rows.erase(row)) app.selected_rows.insert(row);
    } else {
        app.selected_rows = {row};
    }
    app.anchor_row = row;
}

}  // namespace

void run_row_click_paths(App& app, const LaidOutRow& row, const GridPointerInput& input) {
    RowHits hits;
    for (const CellRect& cell : row.cells)
        record_cell_hit(hits, cell.min, cell.max, cell.col, input);

    const bool ctrl = input.ctrl_or_command, shift = input.shift_held;
    const bool plain = !ctrl && !shift;
    if (primary_click(input) && !hits.click_col && !hits.double_click_col &&
        contains(row.row_number_min, row.row_number_max, input.pointer_pos)) {
        select_rows_on_click(app, row.row, ctrl, shift);
    } else if (hits.double_click_col) {
        select_rows_on_click(app, row.row, ctrl, shift);
        if (plain) begin_cell_edit(app, row.row, *hits.double_click_col);
    } else if (hits.click_col) {
        const bool was_only = only_selected(app, row.row);
        select_rows_on_click(app, row.row, ctrl, shift);
        if (plain && was_only) begin_cell_edit(app, row.row, *hits.click_col);
    }
    if (hits.secondary && !app.selected_rows.contains(row.row)) {
        app.selected_rows = {row.row};
        app.anchor_row = row.row;
    }
}

void begin_cell_edit(App& app, std::size_t row, std::size_t col) {
    if (auto open = std::exchange(app.inline_edit, std::nullopt))
        commit_cell_edit(app, std::move(*open));

    std::string text;
    if (row < app.rows.size() && col < app.column_order.size())
        text = std::string(app.rows[row].cell_or_empty(app.column_order[col]));

    const bool window = (text.find('\n') != std::string::npos || is_html(text) || is_url(text)) &&
                        !is_code_number(text);
    CellEdit edit{text, text, row, col, true};
    if (window)
        app.editor_edit = std::move(edit);
    else
        app.inline_edit = std::move(edit);
}

}  // namespace mireldon

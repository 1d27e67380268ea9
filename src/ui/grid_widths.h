// The grid's sizes: row and header heights from the base font size, the row-number
// column's width, the automatic column widths measured from the header and a sample of
// the cells, and the data columns that the table is given for the view.
#pragma once
#include <cstddef>
#include <vector>

#include "model/row.h"
#include "ui/appearance.h"
#include "ui/grid_text.h"

namespace mireldon {

inline constexpr float min_row_number_width = 54.0f;
inline constexpr float grid_column_gap = 6.0f;
// The table's padding on either side of a cell's content: with the 1-point divider
// between two columns it makes up their gap.
inline constexpr float grid_cell_padding = (grid_column_gap - 1.0f) * 0.5f;
// The space before a row number and before a cell text.
inline constexpr float grid_label_indent = 8.0f;
inline constexpr float min_column_width = 60.0f;
inline constexpr float max_column_width = 1200.0f;

float grid_row_height(float font_size);
float grid_header_height(float font_size);

// The row-number column's width, whole points: the widest row number of a table of
// `row_count` rows (its last, row_count + 1) in the body text style, with the space
// before it and the cell's padding after it; never below 54. Cheap enough for every frame.
float row_number_column_width(const Appearance& appearance, std::size_t row_count);

// The data columns the toolkit's table is given in a frame: `count` consecutive visible
// positions from `first`, which cover the horizontal view; two spacer columns before and
// after them keep the room of the others, so the scroll range spans every column.
struct GridColumnWindow {
    std::size_t first = 0;
    std::size_t count = 0;
    double lead = 0;  // width of the spacer before `first`; 0 when first is 0
    double tail = 0;  // width of the spacer after the last; 0 when it is the last column
};

// The table's columns: the row numbers, the spacer before, the data columns of the window,
// the spacer after.
inline constexpr int grid_first_data_slot = 2;
inline int grid_column_slot(const GridColumnWindow& w, std::size_t position) {
    return grid_first_data_slot + static_cast<int>(position - w.first);
}

// A width as the table lays it out: within 60..1200, whole points.
float grid_column_width(float width);

// How many data columns can meet a view `view_width` wide (each takes at least 66 points
// with its gap), at most `n` and never beyond what the toolkit's table can hold.
std::size_t grid_column_capacity(float view_width, std::size_t n);

// The `count` columns starting with the first one that reaches past the view's left edge
// at `scroll_x` (points from the table's left edge, where the row-number column of
// `row_number_width` stands first), moved back so that they end with the last column
// when the view is near the right end.
GridColumnWindow grid_column_window(const std::vector<float>& column_widths, float row_number_width,
                                    double scroll_x, std::size_t count);

// One width per visible position of `column_order`: the header's width + 26 against the
// 90th-percentile cell (+ 20) of the first 200 rows, clamped to 72..320. Every text is
// measured through its 120-character preview.
std::vector<float> automatic_column_widths(const Header& header, const Rows& rows,
                                           const std::vector<std::size_t>& column_order,
                                           const MeasureText& measure);

// The laid-out width of a one-line text in the proportional font at `size`.
float measure_grid_text(const Appearance& appearance, std::string_view text, float size);

// The same width for every prefix of whole characters, in one pass: `out` gets one entry
// per character boundary (0 first, the whole text's width last), each equal to
// measure_grid_text of that prefix. The text holds no control characters.
void measure_grid_prefixes(const Appearance& appearance, std::string_view text, float size,
                           std::vector<float>& out);

}  // namespace mireldon

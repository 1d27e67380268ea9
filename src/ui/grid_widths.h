// The grid's sizes: row and header heights from the base font size, the automatic
// column widths measured from the header and a sample of the cells, the total width.
#pragma once
#include <cstddef>
#include <vector>

#include "model/row.h"
#include "ui/grid_text.h"

namespace mireldon {

inline constexpr float row_number_column_width = 54.0f;
inline constexpr float grid_column_gap = 6.0f;
inline constexpr float min_column_width = 60.0f;
inline constexpr float max_column_width = 1200.0f;

float grid_row_height(float font_size);
float grid_header_height(float font_size);

// 54 + the widths + one 6-point gap per column, the row-number column included.
float grid_total_width(const std::vector<float>& column_widths);

// One width per visible position of `column_order`: the header's width + 26 against the
// 90th-percentile cell (+ 20) of the first 200 rows, clamped to 72..320. Every text is
// measured through its 120-character preview.
std::vector<float> automatic_column_widths(const Header& header, const Rows& rows,
                                           const std::vector<std::size_t>& column_order,
                                           const MeasureText& measure);

// The laid-out width of a one-line text in the proportional font at `size`.
float measure_grid_text(std::string_view text, float size);

// The same width for every prefix of whole characters, in one pass: `out` gets one entry
// per character boundary (0 first, the whole text's width last), each equal to
// measure_grid_text of that prefix. The text holds no control characters.
void measure_grid_prefixes(std::string_view text, float size, std::vector<float>& out);

}  // namespace mireldon

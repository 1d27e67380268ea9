// The grid's body: the shown rows with their row numbers, cell texts, selection fill,
// search-hit and editor-window outlines, and the in-grid editor.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "ui/grid_pointer.h"
#include "ui/grid_widths.h"

namespace mireldon {

// Lays out one row of `row_height` per entry of `shown` (data-row indices) through the
// current table, drawing only the rows in view, and runs each row's click paths.
// Only the data columns of `columns` are drawn, each in its slot of the table.
void table_body_rows(App& app, const Appearance& appearance, const std::vector<std::size_t>& shown,
                     const std::vector<std::size_t>& visible, const GridColumnWindow& columns,
                     float row_height, const GridPointerInput& input);
// A one-line label at `pos` in the proportional font, recorded for tests under `kind`.
// `ideal_width` is the width the whole text would need, reported to the table for
// fitting a column to its content.
void grid_label(const Appearance& appearance, std::string_view kind, std::string_view text,
                ImVec2 pos, float size, ImU32 color, float text_width, float ideal_width);
// A one-line label 8 points into the cell from `min` to `max`, centred vertically, shortened
// by whole characters with "…" to `allowance`. The text holds no control characters;
// `prefixes` is scratch room for the widths of its prefixes.
void fitted_grid_label(const Appearance& appearance, std::vector<float>& prefixes,
                       std::string_view kind, std::string_view text, ImVec2 min, ImVec2 max,
                       float allowance, float size, ImU32 color);

}  // namespace mireldon

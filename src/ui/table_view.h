// The grid of the open table: its frame, the table with its header row and body (which
// scrolls both ways), the automatic column widths and the scroll to a requested row.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/grid_pointer.h"
#include "ui/grid_widths.h"
#include "ui/layout.h"

namespace mireldon {

void show_table_view(App& app, Ui& ui);

// The steps below run inside show_table_view, in this order, every frame.
void table_area(App& app, const std::vector<std::size_t>& shown);
void table_view(App& app, std::optional<std::size_t> scroll_target, float header_height,
                float row_height, const std::vector<std::size_t>& visible, const Header& header,
                const std::vector<std::size_t>& shown, bool ctrl_or_command, bool shift_held);
void table_header_row(const Header& header, const std::vector<std::size_t>& visible,
                      const GridColumnWindow& columns, float header_height);
void row_number_header_cell(ImVec2 min, ImVec2 max);
void header_cell(ImVec2 min, ImVec2 max, const Header& header, std::size_t column);
void table_body_scope(App& app, const std::vector<std::size_t>& shown,
                      const std::vector<std::size_t>& visible, const GridColumnWindow& columns,
                      float row_height, const GridPointerInput& input,
                      std::optional<std::size_t> scroll_target);
void no_columns_message(ImVec2 min, ImVec2 max);

// The scroll offset that centres body row `position` in a body view of `view_height`
// below the header (not clamped: the toolkit keeps it within the scroll range).
float centred_scroll(std::size_t position, float row_height, float view_height);

}  // namespace mireldon

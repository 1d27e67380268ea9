#include "ui/table_view.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "model/utf8_scan.h"
#include "ui/appearance.h"
#include "ui/grid_body.h"
#include "ui/grid_shown_rows.h"
#include "ui/grid_text.h"
#include "ui/grid_widths.h"
#include "ui/palette.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"

namespace mireldon {

namespace {

constexpr const char* frame_id = "##grid_frame";
constexpr const char* table_id = "##grid_table";
constexpr float frame_radius = 10.0f;
// The frame's content stands this far inside its outline, so that no square corner of
// the header, the rows or the scroll bars reaches past the rounded corners: a corner
// inset by d on both sides lies inside a 1-point outline of radius r when
// (r - d) * sqrt(2) <= r - 1.
constexpr float frame_inset = 4.0f;
// Header labels: the first line, at most this many characters of it.
constexpr std::size_t header_preview_limit = 256;

// The table scrolls both ways itself, so that its vertical scroll bar stays at the
// frame's right edge; the header row stays in place above the body and moves sideways
// with it. Nothing of the table is written to the toolkit's ini.
constexpr ImGuiTableFlags table_flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                        ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable |
                                        ImGuiTableFlags_NoSavedSettings;

std::optional<std::size_t> find_position(const std::vector<std::size_t>& shown,
                                         std::optional<std::size_t> row) {
    if (!row) return std::nullopt;
    // The list is ascending: a binary search finds the first equal entry.
    auto it = std::lower_bound(shown.begin(), shown.end(), *row);
    if (it == shown.end() || *it != *row) return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
}

// A width the user dragged or fitted in the last frame, as the table applies it when it
// begins: each data column carries its visible position + 1 as its identifier and the
// width it was declared with, so the change lands on its own column in `widths` whatever
// the columns of this frame will be.
void take_changed_widths(std::vector<float>& widths) {
    for (int k = grid_first_data_slot; k < toolkit::table_column_count(); ++k) {
        const toolkit::TableColumnWidth c = toolkit::table_column_width(k);
        if (c.user_id == 0 || c.user_id > widths.size()) continue;
        if (c.requested > 0.0f && c.requested != c.declared)
            widths[c.user_id - 1] = grid_column_width(c.requested);
    }
}

// Declares the columns of this frame. A declared width is imposed on the table every
// frame, since one slot of the table shows different columns as the view scrolls.
void setup_columns(const GridColumnWindow& window, const std::vector<float>& widths,
                   float row_number_width) {
    ImGui::TableSetupScrollFreeze(0, 1);
    const ImGuiTableColumnFlags fixed =
        ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize;
    ImGui::TableSetupColumn("#", fixed, row_number_width);
    auto spacer = [&](double width) {
        ImGui::TableSetupColumn(nullptr, width > 0 ? fixed : fixed | ImGuiTableColumnFlags_Disabled,
                                width > 0 ? static_cast<float>(width) : 1.0f);
    };
    spacer(window.lead);
    for (std::size_t p = window.first; p < window.first + window.count; ++p)
        ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed,
                                grid_column_width(widths[p]), static_cast<ImGuiID>(p + 1));
    spacer(window.tail);
    toolkit::impose_declared_widths();
}

// The label of a header text: its first line, at most 256 characters of it, read from a
// bounded prefix however long the text is; a cut shows "…" after the label.
std::string header_label(std::string_view text) {
    // 256 characters take at most 1,024 bytes; one byte more tells whether more follow.
    const std::string_view head = text.substr(0, header_preview_limit * 4 + 1);
    const std::size_t end = head.find_first_of("\r\n");
    const std::string_view line = head.substr(0, end);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); i += decode_utf8(line, i).size) ++characters;
    std::string label = cell_preview_text(line, header_preview_limit);
    if (end != std::string_view::npos || characters > header_preview_limit) label += ellipsis;
    return label;
}

// The scroll offset that centres body row `position` in a body view of `view_height`
// below the header (not clamped: the toolkit keeps it within the scroll range).
float centred_scroll(std::size_t position, float row_height, float view_height) {
    const double centre = (static_cast<double>(position) + 0.5) * row_height;
    return static_cast<float>(centre - 0.5 * view_height);
}

void row_number_header_cell(const Appearance& appearance, ImVec2 min, ImVec2 max) {
    const float size = appearance.text.body;
    const float width = measure_grid_text(appearance, "#", size);
    const float line = toolkit_font_size(appearance, size);
    grid_label(appearance, trace::kind::header, "#",
               ImVec2(min.x + grid_label_indent, min.y + (max.y - min.y - line) * 0.5f), size,
               palette::text_secondary, width, width);
}

void header_cell(const Appearance& appearance, std::vector<float>& prefixes, ImVec2 min, ImVec2 max,
                 const Header& header, std::size_t column) {
    const std::string label = column < header.size() ? header_label(header[column]) : std::string();
    fitted_grid_label(appearance, prefixes, trace::kind::header, label, min, max,
                      max.x - min.x - grid_label_indent, appearance.text.body,
                      palette::text_primary);
}

void table_header_row(const Appearance& appearance, const Header& header,
                      const std::vector<std::size_t>& visible, const GridColumnWindow& columns,
                      float header_height) {
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, header_height);
    const float top = toolkit::table_row_top();
    auto cell = [&](int column) -> std::optional<std::pair<ImVec2, ImVec2>> {
        if (!ImGui::TableSetColumnIndex(column)) return std::nullopt;  // out of view
        const float left = ImGui::GetCursorScreenPos().x;
        const ImVec2 min(left, top),
            max(left + ImGui::GetContentRegionAvail().x, top + header_height);
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, palette::control_gray);
        trace::record(trace::kind::header_fill, "", min, max, 0.0f, palette::control_gray);
        return std::pair{min, max};
    };
    if (auto box = cell(0)) row_number_header_cell(appearance, box->first, box->second);
    std::vector<float> prefixes;  // the labels' scratch room
    for (std::size_t p = columns.first; p < columns.first + columns.count; ++p)
        if (auto box = cell(grid_column_slot(columns, p)))
            header_cell(appearance, prefixes, box->first, box->second, header, visible[p]);
}

void table_body_scope(App& app, const Appearance& appearance, const std::vector<std::size_t>& shown,
                      const std::vector<std::size_t>& visible, const GridColumnWindow& columns,
                      float row_height, const GridPointerInput& input,
                      std::optional<std::size_t> scroll_target) {
    table_body_rows(app, appearance, shown, visible, columns, row_height, input);
    if (!scroll_target) return;
    // Taken once: the toolkit applies it at the next frame and keeps it within range.
    const float view = toolkit::window_inner_height() - grid_header_height(app.font_size);
    ImGui::SetScrollY(std::max(0.0f, centred_scroll(*scroll_target, row_height, view)));
}

void table_view(App& app, const Appearance& appearance, std::optional<std::size_t> scroll_target,
                float header_height, float row_height, bool ctrl_or_command, bool shift_held) {
    const std::vector<std::size_t>& visible = app.column_order;
    const std::vector<std::size_t>& shown = grid_shown_rows(app);
    // The table's column count stays the same while the view only scrolls.
    const std::size_t capacity =
        grid_column_capacity(ImGui::GetContentRegionAvail().x, visible.size());
    const ImGuiID id = ImGui::GetID(table_id);
    // The table would scale its widths when the font size changes; they stay as they are.
    toolkit::remember_table_scale(id, ImGui::GetFontSize());

    const GridPointerInput input = grid_pointer_input(app, ctrl_or_command, shift_held);

    // The first body row, at position 0, gets the stripe; the header row takes no part in
    // the alternation. The header row's own fill stays white: its cells fill themselves.
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, palette::faint_fill);
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, palette::transparent);
    ImGui::PushStyleColor(ImGuiCol_TableHeaderBg, palette::white);
    // The dividers show only while hovered or dragged.
    ImGui::PushStyleColor(ImGuiCol_TableBorderStrong, palette::transparent);
    ImGui::PushStyleColor(ImGuiCol_TableBorderLight, palette::transparent);
    if (ImGui::BeginTable(table_id, static_cast<int>(capacity) + 3, table_flags)) {
        take_changed_widths(app.column_widths);
        // Measured every frame, so that it follows the font size and the row count at once.
        const float number_width = row_number_column_width(appearance, app.rows.size());
        // The scroll position is final for the frame once the table has begun.
        const GridColumnWindow columns = grid_column_window(app.column_widths, number_width,
                                                            toolkit::table_scroll_x(), capacity);
        setup_columns(columns, app.column_widths, number_width);
        table_header_row(appearance, app.header, visible, columns, header_height);
        table_body_scope(app, appearance, shown, visible, columns, row_height, input,
                         scroll_target);
        const toolkit::Box outer = toolkit::table_outer_rect();
        const toolkit::Box view = toolkit::window_view_rect();
        trace::record(trace::kind::grid_table, "", outer.min, outer.max);
        trace::record(trace::kind::grid_view, "", view.min, view.max);
        ImGui::EndTable();
    }
    ImGui::PopStyleColor(5);
}

void table_area(App& app, const Appearance& appearance, const std::vector<std::size_t>& shown) {
    const float row_height = grid_row_height(app.font_size);
    const float header_height = grid_header_height(app.font_size);
    // Columns stand 6 apart and rows touch. A resizable table keeps a 1-point divider
    // between columns (drawn invisible), so the cells' padding makes up the other 5.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(grid_column_gap, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(grid_cell_padding, 0.0f));

    const std::optional<std::size_t> requested = std::exchange(app.scroll_to_row, std::nullopt);
    const std::optional<std::size_t> target = find_position(shown, requested);
    const ImGuiIO& io = ImGui::GetIO();
    // On the platforms this runs on the command modifier is ctrl.
    const bool ctrl_or_command = io.KeyCtrl;
    const bool shift_held = io.KeyShift;

    table_view(app, appearance, target, header_height, row_height, ctrl_or_command, shift_held);
    ImGui::PopStyleVar(3);
}

void no_columns_message(const Appearance& appearance, ImVec2 min, ImVec2 max) {
    const char* text = "表示する列がありません。「表示列設定」から設定してください。";
    const float size = appearance.text.body;
    const float width = measure_grid_text(appearance, text, size);
    const float line = toolkit_font_size(appearance, size);
    const ImVec2 pos(min.x + (max.x - min.x - width) * 0.5f, min.y + (max.y - min.y - line) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(proportional_font(appearance), line, pos,
                                        palette::text_secondary, text);
    trace::record(trace::kind::label, text, pos, ImVec2(pos.x + width, pos.y + line), size,
                  palette::text_secondary);
}

}  // namespace

void show_table_view(App& app, const Appearance& appearance) {
    const std::size_t n = app.column_order.size();
    if (n == 0) {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        no_columns_message(appearance, min, ImVec2(min.x + avail.x, min.y + avail.y));
        return;
    }
    if (app.column_widths.size() != n || app.widths_dirty) {
        const float size = app.font_size;
        app.column_widths = automatic_column_widths(
            app.header, app.rows, app.column_order, [&appearance, size](std::string_view t) {
                return measure_grid_text(appearance, t, size);
            });
        app.widths_dirty = false;
    }
    const std::vector<std::size_t>& shown = grid_shown_rows(app);

    ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::white);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::line_gray);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, frame_radius);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame_inset, frame_inset));
    const bool open =
        ImGui::BeginChild(frame_id, ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (open) {
        trace::record(trace::kind::grid_frame, "", ImGui::GetWindowPos(),
                      ImGui::GetWindowPos() + ImGui::GetWindowSize());
        table_area(app, appearance, shown);
    }
    ImGui::EndChild();
}

}  // namespace mireldon

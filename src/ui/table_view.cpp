#include "ui/table_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "ui/appearance.h"
#include "ui/grid_body.h"
#include "ui/grid_shown_rows.h"
#include "ui/grid_text.h"
#include "ui/grid_widths.h"
#include "ui/palette.h"
#include "ui/trace.h"

namespace mireldon {

namespace {

constexpr const char* frame_id = "##grid_frame";
constexpr const char* scroll_area_id = "##grid_hscroll";
constexpr const char* table_id = "##grid_table";
constexpr float label_indent = 8.0f;

// The table scrolls vertically; the user may widen columns past the frame (the area
// around it scrolls sideways); nothing of the table is written to the toolkit's ini.
constexpr ImGuiTableFlags table_flags =
    ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable |
    ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_NoKeepColumnsVisible;

float header_text_size() { return text_styles().body; }

// The widths the table holds now for the data columns (what the user dragged), or the
// cached ones before the table has its own.
float live_total_width(const ImGuiTable* table, const std::vector<float>& cached) {
    if (!table || table->ColumnsCount != static_cast<int>(cached.size()) + 1)
        return grid_total_width(cached);
    std::vector<float> live(cached.size());
    for (std::size_t i = 0; i < cached.size(); ++i)
        live[i] =
            std::clamp(table->Columns[i + 1].WidthRequest, min_column_width, max_column_width);
    return grid_total_width(live);
}

// Keeps every data column within 60..1200 whatever the user drags or fits.
void clamp_column_widths(ImGuiTable* table) {
    for (int i = 1; i < table->ColumnsCount; ++i) {
        float& w = table->Columns[i].WidthRequest;
        if (w > 0.0f) w = std::clamp(w, min_column_width, max_column_width);
    }
}

std::optional<std::size_t> find_position(const std::vector<std::size_t>& shown,
                                         std::optional<std::size_t> row) {
    if (!row) return std::nullopt;
    // The list is ascending: a binary search finds the first equal entry.
    auto it = std::lower_bound(shown.begin(), shown.end(), *row);
    if (it == shown.end() || *it != *row) return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
}

// The first line of a header text: a header cell shows one line, and a text cut at a
// line end shows the mark that it goes on.
std::string header_line(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

}  // namespace

float centred_scroll(std::size_t position, float row_height, float view_height) {
    const double centre = (static_cast<double>(position) + 0.5) * row_height;
    return static_cast<float>(centre - 0.5 * view_height);
}

void show_table_view(App& app, Ui&) {
    const std::size_t n = app.column_order.size();
    if (n == 0) {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        no_columns_message(min, ImVec2(min.x + avail.x, min.y + avail.y));
        return;
    }
    if (app.column_widths.size() != n || app.widths_dirty) {
        const float size = app.font_size;
        app.column_widths = automatic_column_widths(
            app.header, app.rows, app.column_order,
            [size](std::string_view t) { return measure_grid_text(t, size); });
        app.widths_dirty = false;
    }
    const std::vector<std::size_t>& shown = grid_shown_rows(app.rows, app.blank_filter);

    ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::white);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::line_gray);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open =
        ImGui::BeginChild(frame_id, ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (open) table_area(app, shown);
    ImGui::EndChild();
}

void table_area(App& app, const std::vector<std::size_t>& shown) {
    const float row_height = grid_row_height(app.font_size);
    const float header_height = grid_header_height(app.font_size);
    // Columns stand 6 apart and rows touch. A resizable table keeps a 1-point divider
    // between columns (drawn invisible), so the cells' padding makes up the other 5.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(grid_column_gap, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2((grid_column_gap - 1.0f) * 0.5f, 0.0f));

    const std::optional<std::size_t> requested = std::exchange(app.scroll_to_row, std::nullopt);
    const std::optional<std::size_t> target = find_position(shown, requested);
    const ImGuiIO& io = ImGui::GetIO();
    // On the platforms this runs on the command modifier is ctrl.
    const bool ctrl_or_command = io.KeyCtrl;
    const bool shift_held = io.KeyShift;
    const float total_width = grid_total_width(app.column_widths);

    // Only the width is the content's own: a vanishing content height keeps the area from
    // ever scrolling vertically (the table inside does that).
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, FLT_MIN));
    if (ImGui::BeginChild(scroll_area_id, ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                          ImGuiWindowFlags_HorizontalScrollbar))
        table_view(total_width, app, target, header_height, row_height, app.column_order,
                   app.header, shown, ctrl_or_command, shift_held);
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
}

void table_view(float total_width, App& app, std::optional<std::size_t> scroll_target,
                float header_height, float row_height, const std::vector<std::size_t>& visible,
                const Header& header, const std::vector<std::size_t>& shown, bool ctrl_or_command,
                bool shift_held) {
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    const ImGuiID id = ImGui::GetID(table_id);
    ImGuiTable* remembered = ImGui::TableFindByID(id);
    // The table would scale its widths when the font size changes; they stay as they are.
    if (remembered) remembered->RefScale = ImGui::GetFontSize();
    const float needed = std::max(total_width, live_total_width(remembered, app.column_widths)) +
                         ImGui::GetStyle().ScrollbarSize;
    const ImVec2 size(std::max(needed, area->InnerRect.GetWidth()), area->InnerRect.GetHeight());

    const GridPointerInput input = grid_pointer_input(app, ctrl_or_command, shift_held);

    // The first body row, at position 0, gets the stripe; the header row takes no part in
    // the alternation. The header row's own fill stays white: its cells fill themselves.
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, palette::faint_fill);
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, palette::transparent);
    ImGui::PushStyleColor(ImGuiCol_TableHeaderBg, palette::white);
    // The dividers show only while hovered or dragged.
    ImGui::PushStyleColor(ImGuiCol_TableBorderStrong, palette::transparent);
    ImGui::PushStyleColor(ImGuiCol_TableBorderLight, palette::transparent);
    if (ImGui::BeginTable(table_id, static_cast<int>(visible.size()) + 1, table_flags, size)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("#",
                                ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize,
                                row_number_column_width);
        for (float w : app.column_widths)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, w);
        clamp_column_widths(ImGui::GetCurrentTable());
        table_header_row(header, visible, header_height);
        table_body_scope(app, shown, visible, row_height, input, scroll_target);
        ImGui::EndTable();
    }
    ImGui::PopStyleColor(5);
}

void table_header_row(const Header& header, const std::vector<std::size_t>& visible,
                      float header_height) {
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, header_height);
    const float top = ImGui::GetCurrentTable()->RowPosY1;
    auto cell = [&](int column) {
        ImGui::TableSetColumnIndex(column);
        const float left = ImGui::GetCursorScreenPos().x;
        const ImVec2 min(left, top),
            max(left + ImGui::GetContentRegionAvail().x, top + header_height);
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, palette::control_gray);
        return std::pair{min, max};
    };
    auto [nmin, nmax] = cell(0);
    row_number_header_cell(nmin, nmax);
    for (std::size_t p = 0; p < visible.size(); ++p) {
        auto [min, max] = cell(static_cast<int>(p + 1));
        header_cell(min, max, header, visible[p]);
    }
}

void row_number_header_cell(ImVec2 min, ImVec2 max) {
    const float size = header_text_size();
    const float width = measure_grid_text("#", size);
    grid_label("header", "#", ImVec2(min.x + label_indent, min.y + (max.y - min.y - toolkit_font_size(size)) * 0.5f),
               size, palette::text_secondary, width, width);
}

void header_cell(ImVec2 min, ImVec2 max, const Header& header, std::size_t column) {
    const float size = header_text_size();
    const std::string line = column < header.size() ? header_line(header[column]) : std::string();
    const auto measure = [size](std::string_view t) { return measure_grid_text(t, size); };
    const float full = measure(line);
    const std::string shown = fit_with_ellipsis(line, max.x - min.x - label_indent, measure);
    // Strong text: the text colour of pressed widgets.
    grid_label("header", shown, ImVec2(min.x + label_indent, min.y + (max.y - min.y - toolkit_font_size(size)) * 0.5f),
               size, palette::white, measure(shown), full);
}

void table_body_scope(App& app, const std::vector<std::size_t>& shown,
                      const std::vector<std::size_t>& visible, float row_height,
                      const GridPointerInput& input, std::optional<std::size_t> scroll_target) {
    table_body_rows(app, shown, visible, row_height, input);
    if (!scroll_target) return;
    // Taken once: the toolkit applies it at the next frame and keeps it within range.
    const float view = ImGui::GetWindowHeight() - grid_header_height(app.font_size);
    ImGui::SetScrollY(std::max(0.0f, centred_scroll(*scroll_target, row_height, view)));
}

void no_columns_message(ImVec2 min, ImVec2 max) {
    const char* text = "表示する列がありません。「表示列設定」から設定してください。";
    const float size = header_text_size();
    const float width = measure_grid_text(text, size);
    const ImVec2 pos(min.x + (max.x - min.x - width) * 0.5f, min.y + (max.y - min.y - toolkit_font_size(size)) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(
        proportional_font() ? proportional_font() : ImGui::GetFont(), toolkit_font_size(size), pos,
        palette::text_secondary, text);
    trace::record("label", text, pos, ImVec2(pos.x + width, pos.y + toolkit_font_size(size)), size,
                  palette::text_secondary);
}

}  // namespace mireldon

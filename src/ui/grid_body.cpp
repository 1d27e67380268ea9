#include "ui/grid_body.h"

#include <algorithm>
#include <string>

#include "ui/appearance.h"
#include "ui/grid_click_paths.h"
#include "ui/grid_text.h"
#include "ui/grid_widths.h"
#include "ui/palette.h"
#include "ui/text_field.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

constexpr std::size_t preview_limit = 256;
constexpr float text_allowance_margin = 12.0f;

// The current cell of the table: its column's width, the row's top and height.
struct CellBox {
    ImVec2 min, max;
};

CellBox current_cell(float row_top, float row_height) {
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = ImGui::GetContentRegionAvail().x;
    return {ImVec2(left, row_top), ImVec2(left + width, row_top + row_height)};
}

void fill(const CellBox& box, ImU32 color) {
    ImGui::GetWindowDrawList()->AddRectFilled(box.min, box.max, color);
    trace::record(trace::kind::fill, "", box.min, box.max, 0.0f, color);
}

// Inset 1 point, radius 2, a 2-point stroke inside that rectangle. The toolkit strokes
// along a path half a point inside the rectangle it is given.
void outline(const CellBox& box, ImU32 color) {
    const ImVec2 min(box.min.x + 1.0f, box.min.y + 1.0f), max(box.max.x - 1.0f, box.max.y - 1.0f);
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f),
                                        ImVec2(max.x - 0.5f, max.y - 0.5f), color, 2.0f, 0, 2.0f);
    trace::record(trace::kind::outline, "", min, max, 2.0f, color);
}

// The single-line field over the whole cell width; Escape cancels, Enter (any modifiers)
// commits, and so does a lost keyboard focus. The keys are read from the frame's key
// state before the field runs, without an owner test, so whichever widget holds the
// focus, an Escape or Enter press of this frame ends the edit.
void in_grid_editor(App& app, const Appearance& appearance, CellEdit& edit, const CellBox& box) {
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    const bool enter = enter_pressed(false);

    const float size = appearance.text.body;
    const ImVec2 margin(6.0f, 2.0f);
    ImGui::PushFont(proportional_font(appearance), size);
    const float height = ImGui::GetFrameHeight();  // the text's line plus the margins
    ImGui::SetCursorScreenPos(
        ImVec2(box.min.x, box.min.y + (box.max.y - box.min.y - height) * 0.5f));
    ImGui::SetNextItemWidth(box.max.x - box.min.x);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, margin);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::white);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::text_primary);
    // One field identity per cell, so that the toolkit's memory of one edit never
    // carries over into an edit of another cell.
    ImGui::PushID(static_cast<int>(edit.row));
    ImGui::PushID(static_cast<int>(edit.col));
    if (edit.focus_pending) {
        ImGui::SetKeyboardFocusHere();
        edit.focus_pending = false;
    }
    const char* label = "##inline_edit";
    // Only the focus request puts the cursor at the end: it activates the field through
    // the toolkit's navigation some frames later. A click places it where it was made.
    const ImGuiID field_id = ImGui::GetID(label);
    TextFieldState field{&edit.text,
                         toolkit::active_id() != field_id && toolkit::activated_by_nav(field_id)};
    ImGui::InputText(label, edit.text.data(), edit.text.capacity() + 1,
                     ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways,
                     text_field_callback, &field);
    const bool lost_focus = ImGui::IsItemDeactivated();
    trace::record(trace::kind::editor, edit.text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                  size, palette::text_primary);
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::PopFont();

    if (escape)
        app.actions.push_back(Action::CancelInlineEdit);
    else if (enter || lost_focus)
        app.actions.push_back(Action::CommitInlineEdit);
}

}  // namespace

void grid_label(const Appearance& appearance, std::string_view kind, std::string_view text,
                ImVec2 pos, float size, ImU32 color, float text_width, float ideal_width) {
    ImGui::GetWindowDrawList()->AddText(proportional_font(appearance),
                                        toolkit_font_size(appearance, size), pos, color,
                                        text.data(), text.data() + text.size());
    toolkit::grow_content_width(pos.x + ideal_width);
    trace::record(kind, text, pos,
                  ImVec2(pos.x + text_width, pos.y + toolkit_font_size(appearance, size)), size,
                  color);
}

namespace {

// The row number (data-row index + 2) in the body text style.
void row_number_cell(const Appearance& appearance, ImVec2 min, ImVec2 max, bool selected,
                     std::size_t row) {
    const float size = appearance.text.body;
    const std::string number = std::to_string(row + 2);
    const ImVec2 pos(min.x + grid_label_indent,
                     min.y + (max.y - min.y - toolkit_font_size(appearance, size)) * 0.5f);
    const float width = measure_grid_text(appearance, number, size);
    grid_label(appearance, trace::kind::rownum, number, pos, size,
               selected ? palette::white : palette::text_secondary, width, width);
}

// A cell's one-line preview, shortened with "…" to the cell's width less 12 points;
// `prefixes` is scratch room for the widths of its prefixes.
void table_cell_text(const Appearance& appearance, std::vector<float>& prefixes, ImVec2 min,
                     ImVec2 max, bool selected, std::string_view text, float font_size) {
    const ImU32 color = selected ? palette::white : palette::text_primary;
    const std::string preview = cell_preview_text(text, preview_limit);
    fitted_grid_label(appearance, prefixes, trace::kind::cell, preview, min, max,
                      max.x - min.x - text_allowance_margin, font_size, color);
}

}  // namespace

void fitted_grid_label(const Appearance& appearance, std::vector<float>& prefixes,
                       std::string_view kind, std::string_view text, ImVec2 min, ImVec2 max,
                       float allowance, float size, ImU32 color) {
    // One pass gives the width of every prefix, so the shortening measures nothing more.
    measure_grid_prefixes(appearance, text, size, prefixes);
    const float full = prefixes.back();
    const ImVec2 pos(min.x + grid_label_indent,
                     min.y + (max.y - min.y - toolkit_font_size(appearance, size)) * 0.5f);
    if (full <= allowance) {
        grid_label(appearance, kind, text, pos, size, color, full, full);
        return;
    }
    const float mark = measure_grid_text(appearance, ellipsis, size);
    const std::string shown = fit_with_ellipsis(text, allowance, prefixes, mark);
    grid_label(appearance, kind, shown, pos, size, color,
               measure_grid_text(appearance, shown, size), full);
}

void table_body_rows(App& app, const Appearance& appearance, const std::vector<std::size_t>& shown,
                     const std::vector<std::size_t>& visible, const GridColumnWindow& columns,
                     float row_height, const GridPointerInput& input) {
    // The body's visible part: below the fixed header row, inside the scroll area.
    const float view_top = toolkit::table_top() + grid_header_height(app.font_size);
    const float view_bottom = toolkit::window_clip_bottom();

    LaidOutRow laid;  // reused for every row: its cell list keeps its storage
    laid.cells.reserve(columns.count);
    std::vector<float> prefixes;  // the cells' scratch room, kept through the frame
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), row_height);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::TableNextRow(ImGuiTableRowFlags_None, row_height);
            const float top = toolkit::table_row_top();
            // The clipper also keeps the row of a focused field laid out; a row out of
            // view is not drawn, so an editor scrolled away is neither shown nor ended.
            if (top + row_height <= view_top || top >= view_bottom) continue;

            const auto position = static_cast<std::size_t>(i);
            const std::size_t r = shown[position];
            const bool selected = app.selected_rows.contains(r);
            laid.position = position;
            laid.row = r;
            laid.cells.clear();

            // The row-number cell is laid out also out of view: the click paths read its
            // rectangle.
            ImGui::TableSetColumnIndex(0);
            const CellBox number = current_cell(top, row_height);
            if (selected) fill(number, palette::accent_blue);
            row_number_cell(appearance, number.min, number.max, selected, r);
            laid.row_number_min = number.min;
            laid.row_number_max = number.max;

            for (std::size_t p = columns.first; p < columns.first + columns.count; ++p) {
                // A cell out of view is neither drawn nor hit.
                if (!ImGui::TableSetColumnIndex(grid_column_slot(columns, p))) continue;
                const CellBox box = current_cell(top, row_height);
                if (selected) fill(box, palette::accent_blue);
                if (app.current_hit && app.current_hit->row == r && app.current_hit->col == p)
                    outline(box, palette::search_hit_orange);
                if (app.inline_edit && app.inline_edit->row == r && app.inline_edit->col == p) {
                    in_grid_editor(app, appearance, *app.inline_edit, box);
                } else {
                    const std::string_view text = r < app.rows.size()
                                                      ? app.rows[r].cell_or_empty(visible[p])
                                                      : std::string_view{};
                    if (app.editor_edit && app.editor_edit->row == r && app.editor_edit->col == p)
                        outline(box, palette::white);
                    table_cell_text(appearance, prefixes, box.min, box.max, selected, text,
                                    app.font_size);
                }
                laid.cells.push_back({p, box.min, box.max});
            }
            run_row_click_paths(app, laid, input);
        }
    }
}

}  // namespace mireldon

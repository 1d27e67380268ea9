#include "ui/toolbar.h"

#include <algorithm>

#include "ui/appearance.h"
#include "ui/buttons.h"
#include "ui/hairline.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

// The row's line, set by toolbar_band for its items.
RowLine current_row;

// A white, see-through frame around a group of buttons, drawn behind them.
template <class Body>
void group_frame(float size, const Body& body) {
    constexpr float margin_x = 4.0f, margin_y = 2.0f;
    float h = button_height(size) + 2 * margin_y;
    current_row.place(h);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin_x, start.y + margin_y));
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ImVec2 end(ImGui::GetItemRectMax().x + margin_x, start.y + h);
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(start, end, palette::rgb(255, 255, 255, 180), 8.0f);
    draw->AddRect(start, end, palette::line_gray, 8.0f, 0, 1.0f);
    draw->ChannelsMerge();
    // The group takes its whole frame in the row.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(end.x - start.x, h));
    current_row.advance();
}

// Buttons inside a group follow one another on the group's own line.
void button(float size, Ui& ui, const char* label, ButtonKind kind, std::vector<Action>& actions,
            Action action, bool first) {
    if (!first) ImGui::SameLine();
    if (styled_button(ui, label, kind, size).clicked) actions.push_back(action);
}

}  // namespace

float toolbar_min_height(float size) { return button_height(size) + 16.0f; }

void toolbar_panel_body(App& app, Ui& ui) { toolbar_band(app, ui); }

void toolbar_band(App& app, Ui& ui) {
    const float size = app.font_size;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    // The panel's whole content area, behind the buttons.
    float row_h = std::max(button_height(size) + 4.0f, text_styles().interact_min_height);
    float band_h = std::max(toolbar_min_height(size), row_h + 16.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 max(origin.x + width, origin.y + band_h);
    draw->AddRectFilled(origin, max, palette::band_fill);
    horizontal_hairline(draw, origin.x, max.x, max.y - 1.0f, palette::line_gray);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 8.0f, origin.y + 8.0f));
    ImGui::BeginGroup();
    current_row = RowLine{origin.y + 8.0f, band_h - 16.0f, origin.x + 8.0f, 4.0f};
    Ui frame = ui.nested();
    toolbar_row(size, app, frame);
    ImGui::EndGroup();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, band_h));
}

void toolbar_row(float size, App& app, Ui& ui) {
    Ui row = ui.nested();
    toolbar_contents(size, app, row);
}

void toolbar_contents(float size, App& app, Ui& row) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, ImGui::GetStyle().ItemSpacing.y));
    current_row.gap = 4.0f;
    // The row ends 8 before the band's edge (the band frame's margin).
    float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - 8.0f;

    { Ui g = row.nested(); group_frame(size, [&] { toolbar_file_buttons(size, g, app.actions); }); }
    toolbar_separator(row);
    { Ui g = row.nested(); group_frame(size, [&] { toolbar_view_buttons(size, g, app); }); }
    toolbar_separator(row);
    { Ui g = row.nested(); group_frame(size, [&] { toolbar_row_buttons(size, g, app.actions); }); }

    current_row.space(2.0f);
    current_row.place(button_height(size));
    if (styled_button(row, "🗑  選択行を削除", ButtonKind::Danger, size).clicked)
        app.actions.push_back(Action::DeleteRows);
    current_row.advance();

    float w = right - current_row.next_x - 78.0f;
    // The spacer ends exactly where the 78 points kept for Help begin.
    if (w > 0.0f) current_row.space(w);
    current_row.place(button_height(size));
    Response help = styled_button(row, "ヘルプ", ButtonKind::Secondary, size);
    if (help.hovered) {
        ImGui::SetItemTooltip("Mireldon について");
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
            trace::record("tooltip", "Mireldon について", help.min, help.max);
    }
    if (help.clicked) app.actions.push_back(Action::ShowAbout);
    ImGui::PopStyleVar();
}

void toolbar_file_buttons(float size, Ui& ui, std::vector<Action>& actions) {
    button(size, ui, "📂  開く", ButtonKind::Primary, actions, Action::Open, true);
    button(size, ui, "💾  保存", ButtonKind::Primary, actions, Action::Save, false);
    button(size, ui, "名前を付けて保存", ButtonKind::Secondary, actions, Action::SaveAs, false);
}

void toolbar_view_buttons(float size, Ui& ui, App& app) {
    bool has_columns = !app.header.empty();
    if (styled_button(ui, "表示列設定", ButtonKind::Secondary, size).clicked && has_columns) {
        app.column_checks.assign(app.header.size(), false);
        for (std::size_t c : app.column_order)
            if (c < app.column_checks.size()) app.column_checks[c] = true;
        app.show_columns_dialog = true;
    }
    ImGui::SameLine();
    if (styled_button(ui, "空欄フィルター", ButtonKind::Secondary, size).clicked && has_columns) {
        app.blank_filter_choice = app.blank_filter.value_or(0);
        app.show_blank_filter = true;
    }
    ImGui::SameLine();
    if (styled_button(ui, "🔍  検索", ButtonKind::Secondary, size).clicked && has_columns) {
        app.search_query.clear();
        app.last_search_query.clear();
        app.search_hits.clear();
        app.hit_index = 0;
        app.current_hit.reset();
        app.navigating_hits = false;
        app.show_search = true;
    }
}

void toolbar_row_buttons(float size, Ui& ui, std::vector<Action>& actions) {
    button(size, ui, "行をコピー", ButtonKind::Secondary, actions, Action::CopyRows, true);
    button(size, ui, "後ろに貼り付け", ButtonKind::Secondary, actions, Action::PasteRows, false);
    button(size, ui, "行を切り取り", ButtonKind::Secondary, actions, Action::CutRows, false);
}

void toolbar_separator(Ui&) {
    current_row.space(6.0f);
    current_row.place(20.0f);
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(1.0f, 20.0f));
    vertical_hairline(ImGui::GetWindowDrawList(), p.x, p.y, p.y + 20.0f, palette::line_gray);
    current_row.advance();
    current_row.space(6.0f);
}

}  // namespace mireldon

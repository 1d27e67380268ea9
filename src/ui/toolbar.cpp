#include "ui/toolbar.h"

#include <algorithm>

#include "app/search_state.h"
#include "ui/buttons.h"
#include "ui/hairline.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

constexpr float band_margin = 8.0f;      // inside the band's frame, on every side
constexpr float row_gap = 4.0f;          // between the bar's rows and its items
constexpr float group_margin_x = 4.0f;   // inside a group's frame, left and right
constexpr float group_margin_y = 2.0f;   // inside a group's frame, above and below
constexpr float group_corner = 8.0f;     // the group frame's corner radius
constexpr float separator_space = 6.0f;  // on either side of a separator's line
constexpr float separator_height = 20.0f;
constexpr float separator_lead = 21.0f;  // a separator with its spaces, between two groups
constexpr float delete_lead = 6.0f;      // the row spacing and 2
constexpr float help_room = 78.0f;       // kept at the right end for Help

constexpr const char* file_labels[] = {"📂  開く", "💾  保存", "名前を付けて保存"};
constexpr const char* view_labels[] = {"表示列設定", "空欄フィルター", "🔍  検索"};
constexpr const char* row_labels[] = {"行をコピー", "後ろに貼り付け", "行を切り取り"};
constexpr const char* delete_label = "🗑  選択行を削除";
constexpr const char* help_label = "ヘルプ";

template <std::size_t N>
float group_width(const char* const (&labels)[N], float size) {
    float w = 2 * group_margin_x + (N - 1) * row_gap;
    for (const char* l : labels) w += styled_button_width(l, size);
    return w;
}

// Where the parts of the bar stand. They keep their order on one row as long as the window
// is wide enough, and otherwise wrap onto further rows, which move the bands below; a
// separator stands only between two groups on the same row.
struct ToolbarPlan {
    struct Spot {
        float x = 0;
        int row = 0;
    };
    Spot groups[3], del, help;
    bool separator_before[3] = {false, true, true};
    int rows = 1;
};

ToolbarPlan plan_toolbar(float size, float left, float right) {
    ToolbarPlan plan;
    float x = left;
    int row = 0;
    auto put = [&](float lead, float width, float overhang = 0.0f) {
        if (x > left && x + lead + width > right + overhang) {
            x = left;
            ++row;
            lead = 0.0f;
        }
        ToolbarPlan::Spot spot{x + lead, row};
        x = spot.x + width;
        return spot;
    };
    const float widths[] = {group_width(file_labels, size), group_width(view_labels, size),
                            group_width(row_labels, size)};
    for (int g = 0; g < 3; ++g) {
        const int before = row;
        plan.groups[g] = put(g == 0 ? 0.0f : separator_lead, widths[g]);
        plan.separator_before[g] = g > 0 && plan.groups[g].row == before;
    }
    plan.del = put(delete_lead, styled_button_width(delete_label, size));
    // Help starts the room kept for it before the right end, or its own width where it
    // is wider, so that it is always whole. Rather than take a row of its own it may reach
    // into the band's margin, as the row of the default size does in the smallest window.
    const float help_w = styled_button_width(help_label, size);
    plan.help = put(row_gap, help_w, band_margin);
    plan.help.x = std::max(plan.help.x, right - std::max(help_room, help_w));
    plan.rows = plan.help.row + 1;
    return plan;
}

float row_height(const Appearance& appearance, float size) {
    return std::max(button_height(size) + 2 * group_margin_y, appearance.text.interact_min_height);
}

// What the band's steps share while it is drawn: where its parts stand, the line of the
// row being filled, and the band's top, 8 above its first row.
struct ToolbarLayout {
    ToolbarPlan plan;
    RowLine row;
    float band_top = 0;
    float row_height = 0;
};

// Moves the row's line to the part's spot.
void go_to(ToolbarLayout& layout, const ToolbarPlan::Spot& spot) {
    const float h = layout.row_height;
    layout.row.top = layout.band_top + band_margin + static_cast<float>(spot.row) * (h + row_gap);
    layout.row.height = h;
    layout.row.next_x = spot.x;
}

// A white, see-through frame around a group of buttons, drawn behind them.
template <class Body>
void group_frame(RowLine& row, float size, const Body& body) {
    float h = button_height(size) + 2 * group_margin_y;
    row.place(h);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + group_margin_x, start.y + group_margin_y));
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ImVec2 end(ImGui::GetItemRectMax().x + group_margin_x, start.y + h);
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(start, end, palette::group_fill, group_corner);
    draw->AddRect(start, end, palette::line_gray, group_corner, 0, 1.0f);
    draw->ChannelsMerge();
    // The group takes its whole frame in the row.
    take_box(start, ImVec2(end.x - start.x, h));
    row.advance();
}

// Buttons inside a group follow one another on the group's own line.
void button(std::vector<Action>& actions, const char* label, ButtonKind kind, Action action,
            float size, bool first) {
    if (!first) ImGui::SameLine();
    if (styled_button(label, kind, size).clicked) actions.push_back(action);
}

void file_buttons(std::vector<Action>& actions, float size) {
    button(actions, file_labels[0], ButtonKind::Primary, Action::Open, size, true);
    button(actions, file_labels[1], ButtonKind::Primary, Action::Save, size, false);
    button(actions, file_labels[2], ButtonKind::Secondary, Action::SaveAs, size, false);
}

void view_buttons(App& app, float size) {
    bool has_columns = !app.header.empty();
    if (styled_button(view_labels[0], ButtonKind::Secondary, size).clicked && has_columns) {
        app.column_checks.assign(app.header.size(), false);
        for (std::size_t c : app.column_order)
            if (c < app.column_checks.size()) app.column_checks[c] = true;
        app.show_columns_dialog = true;
    }
    ImGui::SameLine();
    if (styled_button(view_labels[1], ButtonKind::Secondary, size).clicked && has_columns) {
        app.blank_filter_choice = app.blank_filter.value_or(0);
        app.show_blank_filter = true;
    }
    ImGui::SameLine();
    if (styled_button(view_labels[2], ButtonKind::Secondary, size).clicked && has_columns) {
        app.search_query.clear();
        reset_search_state(app);
        app.show_search = true;
    }
}

void row_buttons(std::vector<Action>& actions, float size) {
    button(actions, row_labels[0], ButtonKind::Secondary, Action::CopyRows, size, true);
    button(actions, row_labels[1], ButtonKind::Secondary, Action::PasteRows, size, false);
    button(actions, row_labels[2], ButtonKind::Secondary, Action::CutRows, size, false);
}

// A 20-point line between two groups on one row, 6 points of space on either side.
void separator(RowLine& row) {
    row.space(separator_space);
    row.place(separator_height);
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(1.0f, separator_height));
    vertical_hairline(ImGui::GetWindowDrawList(), p.x, p.y, p.y + separator_height,
                      palette::line_gray);
    row.advance();
    row.space(separator_space);
}

}  // namespace

float toolbar_min_height(float size) { return button_height(size) + 2 * band_margin; }

void toolbar_panel_body(App& app, const Appearance& appearance) {
    const float size = app.font_size;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    // The row ends 8 before the band's edge (the band frame's margin).
    ToolbarLayout layout;
    layout.plan = plan_toolbar(size, origin.x + band_margin, origin.x + width - band_margin);
    layout.row_height = row_height(appearance, size);
    const float rows = static_cast<float>(layout.plan.rows);
    float band_h = std::max(toolbar_min_height(size),
                            rows * layout.row_height + (rows - 1) * row_gap + 2 * band_margin);
    // The panel's whole content area, behind the buttons.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 max(origin.x + width, origin.y + band_h);
    draw->AddRectFilled(origin, max, palette::band_fill);
    horizontal_hairline(draw, origin.x, max.x, max.y - 1.0f, palette::line_gray);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + band_margin, origin.y + band_margin));
    ImGui::BeginGroup();
    layout.band_top = origin.y;
    layout.row =
        RowLine{origin.y + band_margin, band_h - 2 * band_margin, origin.x + band_margin, row_gap};

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(row_gap, ImGui::GetStyle().ItemSpacing.y));
    layout.row.gap = row_gap;
    const ToolbarPlan& plan = layout.plan;

    auto group = [&](int g, auto&& body) {
        if (plan.separator_before[g]) separator(layout.row);
        go_to(layout, plan.groups[g]);
        group_frame(layout.row, size, body);
    };
    group(0, [&] { file_buttons(app.actions, size); });
    group(1, [&] { view_buttons(app, size); });
    group(2, [&] { row_buttons(app.actions, size); });

    go_to(layout, plan.del);
    layout.row.place(button_height(size));
    if (styled_button(delete_label, ButtonKind::Danger, size).clicked)
        app.actions.push_back(Action::DeleteRows);

    go_to(layout, plan.help);
    layout.row.place(button_height(size));
    Response help = styled_button(help_label, ButtonKind::Secondary, size);
    if (help.hovered) {
        ImGui::SetItemTooltip("Mireldon について");
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
            trace::record(trace::kind::tooltip, "Mireldon について", help.min, help.max);
    }
    if (help.clicked) app.actions.push_back(Action::ShowAbout);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    take_box(origin, ImVec2(width, band_h));
}

}  // namespace mireldon

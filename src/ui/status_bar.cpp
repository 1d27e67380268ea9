#include "ui/status_bar.h"

#include <algorithm>
#include <string>

#include "app/document.h"
#include "ui/appearance.h"
#include "ui/buttons.h"
#include "ui/grid_shown_rows.h"
#include "ui/grid_text.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

constexpr float band_padding_y = 4.0f;  // above and below the row
constexpr float line_lead = 8.0f;       // before the left text
constexpr float link_gap = 14.0f;       // between the selected-row count and the link
constexpr float count_lead = 8.0f;      // before the selected-row count

// The link's size: one below the base size, at least 11.
float status_small_size(float font_size) { return std::max(font_size - 1.0f, 11.0f); }

// The band's one row: items placed on its centre line.
struct StatusRow {
    float top = 0;
    float height = 0;
    float left = 0;
    float right = 0;

    float centred(float item_height) const { return top + (height - item_height) * 0.5f; }
};

void label_at(const std::string& text, ImVec2 pos, float size, ImU32 color) {
    ImGui::SetCursorScreenPos(pos);
    label(text, size, color);
}

// Read from the right edge leftwards: the link, 14 points, the selected-row count, 8 points.
// Returns where the right part begins.
float status_line_right(const App& app, const StatusRow& row, float small) {
    const std::string host(maker_site_host());
    const ImVec2 link = text_size(host, small);
    float x = row.right - link.x;
    ImGui::SetCursorScreenPos(ImVec2(x, row.centred(link.y)));
    maker_site_link(host, small, palette::link_blue);
    x -= link_gap;
    const std::string count = std::to_string(app.selected_rows.size()) + " 行選択中";
    const ImVec2 count_size = text_size(count, app.font_size);
    x -= count_size.x;
    label_at(count, ImVec2(x, row.centred(count_size.y)), app.font_size, palette::text_secondary);
    return x - count_lead;
}

// Between the parts of the left text; no part but the file's name holds it.
constexpr std::string_view part_separator = "  ·  ";

// The left text within `allowance`: the file's name (the bytes of `name`) gives way first,
// shortened in its middle. Where even "…" for it is too wide, whole parts give way from
// the left, so that the counts at the end stay whole while they fit; only a last part
// that is too wide alone is cut at its end.
std::string fitted_status_text(std::string_view text, TextRange name, float allowance,
                               const MeasureText& measure) {
    if (measure(text) <= allowance) return std::string(text);
    if (name.begin == name.end) return fit_with_ellipsis(text, allowance, measure);
    const std::string_view head = text.substr(0, name.begin), tail = text.substr(name.end);
    auto around = [&](std::string_view middle) {
        std::string out(head);
        out += middle;
        out += tail;
        return out;
    };
    if (measure(around(ellipsis)) <= allowance) {
        const std::string shown =
            shorten_in_middle(text.substr(name.begin, name.end - name.begin), allowance,
                              [&](std::string_view middle) { return measure(around(middle)); });
        return around(shown);
    }
    std::string_view rest = tail;
    auto marked = [&] { return std::string(ellipsis) + std::string(rest); };
    while (measure(marked()) > allowance) {
        const std::size_t next = rest.find(part_separator, part_separator.size());
        if (next == std::string_view::npos) return fit_with_ellipsis(marked(), allowance, measure);
        rest = rest.substr(next);
    }
    return marked();
}

void status_line(const App& app, const StatusRow& row, float small) {
    const float right_part = status_line_right(app, row, small);
    std::string text = app.status_text;
    if (auto count = status_filter_count(app))
        text += "  ·  フィルター後の表示件数：" + std::to_string(*count) + " 行";
    // The right part keeps its place; the text gives way, in full on hover.
    const float left = row.left + line_lead;
    const auto measure = [&](std::string_view t) { return text_size(t, app.font_size).x; };
    const std::string shown = fitted_status_text(text, status_file_name_range(app.status_text),
                                                 std::max(right_part - left, 0.0f), measure);
    const ImVec2 size = text_size(shown, app.font_size);
    label_at(shown, ImVec2(left, row.centred(size.y)), app.font_size, palette::text_secondary);
    if (shown != text && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
        ImGui::PushFont(nullptr, app.font_size);
        ImGui::SetTooltip("%s", text.c_str());
        ImGui::PopFont();
        trace::record(trace::kind::tooltip, text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
}

}  // namespace

std::optional<std::size_t> status_filter_count(const App& app) {
    if (!app.blank_filter) return std::nullopt;
    // The grid's kept list: counting afresh would walk a million cells every frame.
    return grid_shown_rows(app).size();
}

void status_panel_body(const App& app, const Appearance& appearance) {
    const float small = status_small_size(app.font_size);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    StatusRow row{origin.y + band_padding_y, appearance.text.interact_min_height, origin.x,
                  origin.x + width};
    status_line(app, row, small);
    take_box(origin, ImVec2(width, band_padding_y + row.height + band_padding_y));
}

}  // namespace mireldon

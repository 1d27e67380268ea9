#include <algorithm>
#include <array>

#include "platform/platform.h"
#include "ui/buttons.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"
#include "ui/windows/dialog_frame.h"
#include "ui/windows/dialogs.h"

namespace mireldon {

namespace {

constexpr float contents_width = 440.0f;
// Inside the window's edges: 12 left and right, 8 above and below.
constexpr float padding_x = 12.0f, padding_y = 8.0f;
// The name half a point beside itself; its size follows the base size up to its cap.
constexpr float strong_offset = 0.5f;
constexpr float name_size_extra = 2.0f, name_size_cap = 20.0f;
// The smaller sizes follow the base size down to this floor.
constexpr float chip_size_less = 1.0f, description_size_less = 0.5f, least_small_size = 11.0f;
// The chips: apart and inside their boxes.
constexpr float chip_gap = 6.0f, chip_margin_x = 7.0f, chip_margin_y = 4.0f;
constexpr float chip_rounding = 4.0f;
// Below the name, the tagline, the chips, the description and the link.
constexpr float gap_below_name = 2.0f, gap_below_tagline = 6.0f, gap_below_chips = 4.0f;
constexpr float gap_below_description = 8.0f, gap_below_link = 6.0f;
constexpr const char* description =
    "C++ と Dear ImGui で作られ、大きなCSVファイルも軽快に開けます。";

// The toolkit has no emphasised text style: the name is drawn twice, half a point apart.
void strong_label(std::string_view text, float size, ImU32 color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    label(text, size, color, contents_width);
    ImGui::PushFont(nullptr, size);
    ImGui::GetWindowDrawList()->AddText(ImVec2(pos.x + strong_offset, pos.y), color, text.data(),
                                        text.data() + text.size());
    ImGui::PopFont();
}

void about_chip_label(std::string_view text, float chip_size) {
    label(text, chip_size, palette::text_secondary);
}

// A row that wraps: a chip goes onto the next line, a gap below, when it would pass the
// contents' right edge.
void about_feature_chips(float chip_size) {
    const std::array<std::string_view, 3> chips = {"Shift-JIS / CP932", "0落ち対策",
                                                   "HTMLプレビュー"};
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float x = origin.x, y = origin.y, line_height = 0.0f, right = origin.x;
    for (std::string_view chip : chips) {
        const ImVec2 text = text_size(chip, chip_size);
        const ImVec2 box(text.x + 2 * chip_margin_x, text.y + 2 * chip_margin_y);
        if (x > origin.x && x + box.x > origin.x + contents_width) {
            x = origin.x;
            y += line_height + chip_gap;
            line_height = 0.0f;
        }
        const ImVec2 min(x, y), max(x + box.x, y + box.y);
        draw->AddRectFilled(min, max, palette::faint_fill, chip_rounding);
        draw->AddRect(min, max, palette::line_gray, chip_rounding, 0, 1.0f);
        ImGui::SetCursorScreenPos(ImVec2(x + chip_margin_x, y + chip_margin_y));
        about_chip_label(chip, chip_size);
        trace::record(trace::kind::chip, chip, min, max, chip_size, palette::line_gray);
        line_height = std::max(line_height, box.y);
        right = std::max(right, max.x);
        x = max.x + chip_gap;
    }
    take_box(origin, ImVec2(right - origin.x, y + line_height - origin.y));
}

void about_close_button(bool& show_about, RowLine& row, float right, float size) {
    row.place_right(right, styled_button_width("閉じる", size), button_height(size));
    if (styled_button("閉じる", ButtonKind::Secondary, size).clicked) show_about = false;
}

// A right-to-left layout over the whole row, holding the close button.
void about_close_row(const Appearance& appearance, bool& show_about, float size) {
    const float left = ImGui::GetCursorScreenPos().x;
    RowLine row = RowLine::here(appearance, button_height(size), ImGui::GetStyle().ItemSpacing.x);
    about_close_button(show_about, row, left + contents_width, size);
    row.finish(left, contents_width);
}

void about_dialog_body(const Appearance& appearance, bool& show_about, float size) {
    strong_label("Mireldon", std::min(size + name_size_extra, name_size_cap),
                 palette::text_primary);
    add_space(gap_below_name);
    label("日本EC向けの軽量CSV編集ツール", size, palette::text_secondary, contents_width);
    add_space(gap_below_tagline);
    {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(chip_gap, chip_gap));
        about_feature_chips(std::max(size - chip_size_less, least_small_size));
        ImGui::PopStyleVar();
    }
    add_space(gap_below_chips);
    label(description, std::max(size - description_size_less, least_small_size),
          palette::text_primary, contents_width);
    add_space(gap_below_description);
    if (soft_button("Zorvikの関連ツールを見る", size).clicked)
        platform::open_url(maker_site_url());  // the browser's outcome is not reported
    add_space(gap_below_link);
    about_close_row(appearance, show_about, size);
}

}  // namespace

void about_window(App& app, const Appearance& appearance) {
    if (!app.show_about) return;
    const float size = app.font_size;
    // The contents' width from the first frame on.
    ImGui::SetNextWindowSize(ImVec2(contents_width + 2.0f * padding_x, 0.0f),
                             ImGuiCond_FirstUseEver);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding_x, padding_y));
    FittedWindow window{"Mireldon について", window_id::about};
    window.flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize;
    dialog_window(appearance, app.show_about, window,
                  [&] { about_dialog_body(appearance, app.show_about, size); });
    ImGui::PopStyleVar();
}

}  // namespace mireldon

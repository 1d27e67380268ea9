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
constexpr const char* description =
    "C++ と Dear ImGui で作られ、大きなCSVファイルも軽快に開けます。";

// The toolkit has no emphasised text style: the name is drawn twice, half a point apart.
void strong_label(std::string_view text, float size, ImU32 color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    label(text, size, color, contents_width);
    ImGui::PushFont(nullptr, size);
    ImGui::GetWindowDrawList()->AddText(ImVec2(pos.x + 0.5f, pos.y), color, text.data(),
                                        text.data() + text.size());
    ImGui::PopFont();
}

void about_chip_label(std::string_view text, float chip_size) {
    label(text, chip_size, palette::text_secondary);
}

// A row that wraps: a chip goes onto the next line, 6 below, when it would pass the
// contents' right edge.
void about_feature_chips(float chip_size) {
    constexpr float gap = 6.0f, margin_x = 7.0f, margin_y = 4.0f;
    const std::array<std::string_view, 3> chips = {"Shift-JIS / CP932", "0落ち対策",
                                                   "HTMLプレビュー"};
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float x = origin.x, y = origin.y, line_height = 0.0f, right = origin.x;
    for (std::string_view chip : chips) {
        const ImVec2 text = text_size(chip, chip_size);
        const ImVec2 box(text.x + 2 * margin_x, text.y + 2 * margin_y);
        if (x > origin.x && x + box.x > origin.x + contents_width) {
            x = origin.x;
            y += line_height + gap;
            line_height = 0.0f;
        }
        const ImVec2 min(x, y), max(x + box.x, y + box.y);
        draw->AddRectFilled(min, max, palette::faint_fill, 4.0f);
        draw->AddRect(min, max, palette::line_gray, 4.0f, 0, 1.0f);
        ImGui::SetCursorScreenPos(ImVec2(x + margin_x, y + margin_y));
        about_chip_label(chip, chip_size);
        trace::record(trace::kind::chip, chip, min, max, chip_size, palette::line_gray);
        line_height = std::max(line_height, box.y);
        right = std::max(right, max.x);
        x = max.x + gap;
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
    strong_label("Mireldon", std::min(size + 2.0f, 20.0f), palette::text_primary);
    add_space(2.0f);
    label("日本EC向けの軽量CSV編集ツール", size, palette::text_secondary, contents_width);
    add_space(6.0f);
    {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
        about_feature_chips(std::max(size - 1.0f, 11.0f));
        ImGui::PopStyleVar();
    }
    add_space(4.0f);
    label(description, std::max(size - 0.5f, 11.0f), palette::text_primary, contents_width);
    add_space(8.0f);
    if (soft_button("Zorvikの関連ツールを見る", size).clicked)
        platform::open_url(maker_site_url());  // the browser's outcome is not reported
    add_space(6.0f);
    about_close_row(appearance, show_about, size);
}

}  // namespace

void about_window(App& app, const Appearance& appearance) {
    if (!app.show_about) return;
    const float size = app.font_size;
    // Margins 12 left and right: the contents' 440 points from the first frame on.
    ImGui::SetNextWindowSize(ImVec2(contents_width + 24.0f, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 8.0f));
    FittedWindow window{"Mireldon について", window_id::about};
    window.flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize;
    dialog_window(appearance, app.show_about, window,
                  [&] { about_dialog_body(appearance, app.show_about, size); });
    ImGui::PopStyleVar();
}

}  // namespace mireldon

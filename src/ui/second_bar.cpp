#include "ui/second_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/font_size_text.h"
#include "ui/appearance.h"
#include "ui/buttons.h"
#include "ui/grid_text.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

constexpr float band_padding_y = 4.0f;  // above and below the row
constexpr float step_rounding = 6.0f;   // the step buttons' corners
// Before the label, after it, and before the hint.
constexpr float lead_space = 8.0f, label_gap = 4.0f, hint_gap = 16.0f;
// The hint is this much smaller than the base size, down to a floor.
constexpr float hint_size_less = 2.0f, least_hint_size = 11.0f;

// A toolkit button of exactly h high and at least h wide; its sign keeps the main text
// colour in every state, the outline follows the visuals of idle, hovered and pressed widgets.
bool step_button(RowLine& row, const char* sign, float s, float h) {
    // The style's padding: no styled button comes before these in the band.
    const float padding_x = ImGui::GetStyle().FramePadding.x;
    ImGui::PushFont(nullptr, s);
    const ImVec2 sign_size = ImGui::CalcTextSize(sign);
    const ImVec2 size(std::max(h, sign_size.x + 2.0f * padding_x), h);
    row.place(size.y);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::text_primary);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, step_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding_x, 0.0f));
    const bool clicked = ImGui::Button((std::string("##") + sign).c_str(), size);
    centred_label(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), sign,
                  ImGui::GetColorU32(ImGuiCol_Text));
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImU32 outline = active    ? palette::pressed_blue
                          : hovered ? palette::accent_blue
                                    : palette::line_gray;
    ImGui::GetWindowDrawList()->AddRect(min, max, outline, step_rounding, 0, 1.0f);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    trace::record(trace::kind::button, sign, min, max, s, palette::text_primary);
    row.advance();
    return clicked;
}

void row_label(RowLine& row, std::string_view text, float size, ImU32 color) {
    row.place(text_size(text, size).y);
    label(text, size, color);
    row.advance();
}

// The step starts from the text in the field whenever it can be read.
void step(std::string& text, std::vector<Action>& actions, float s, int d) {
    text = std::to_string(stepped_font_size(text, s, d));
    actions.push_back(Action::ApplyFontSize);
}

// The hint within what the row leaves it up to `right`, cut with "…" where it does not fit.
void hint_label(RowLine& row, float right, float s) {
    const float size = std::max(s - hint_size_less, least_hint_size);
    const std::string shown =
        fit_with_ellipsis(shortcut_hint, std::max(right - row.next_x, 0.0f),
                          [&](std::string_view t) { return text_size(t, size).x; });
    row_label(row, shown, size, palette::text_secondary);
}

// The five controls in `row`, which ends at `right`; s is the base size in effect.
void second_bar_contents(const Appearance& appearance, std::string& font_size_text,
                         std::vector<Action>& actions, RowLine& row, float right, float s,
                         const SecondBarMetrics& metrics) {
    const float h = metrics.h, w = metrics.w;
    row.space(lead_space);
    row_label(row, "文字サイズ", s, palette::text_secondary);
    row.space(label_gap);

    if (step_button(row, "\u2212", s, h)) step(font_size_text, actions, s, -1);

    // The field's text is centred: the side margins share what the text leaves free.
    ImGui::PushFont(proportional_font(appearance), s);
    const float text_w = ImGui::CalcTextSize(font_size_text.c_str()).x;
    const float margin_x = std::max(4.0f, (w - text_w) / 2.0f);
    row.place(h);
    // The face's line is half as tall again as its em: the digits' ink, not the line, is
    // centred, as on the buttons. The toolkit truncates where it draws text; a quarter
    // pixel keeps the sum's rounding from costing a whole one.
    const ImVec2 field_min = ImGui::GetCursorScreenPos();
    const float text_top =
        centred_text_pos(field_min, ImVec2(field_min.x + w, field_min.y + h), "0123456789").y;
    const float margin_y = text_top - field_min.y + 0.25f;
    const bool lost_focus =
        string_field("##font_size", font_size_text, ImVec2(w, h), ImVec2(margin_x, margin_y));
    trace::record(trace::kind::field, font_size_text, ImGui::GetItemRectMin(),
                  ImGui::GetItemRectMax(), s, palette::text_primary);
    ImGui::PopFont();
    row.advance();

    // Enter anywhere (any modifiers, repeats too) or the field's lost focus.
    const bool enter = enter_pressed(true);
    if (enter || lost_focus) {
        if (std::fabs(font_size_from_text(font_size_text, s) - s) > 0.001f)
            actions.push_back(Action::ApplyFontSize);
        else
            font_size_text = whole_size_text(s);
    }

    if (step_button(row, "+", s, h)) step(font_size_text, actions, s, +1);

    row.space(hint_gap);
    hint_label(row, right, s);
}

}  // namespace

SecondBarMetrics second_bar_metrics(float s) {
    SecondBarMetrics r;
    r.h = std::max(s + 14.0f, 28.0f);
    r.w = std::max(1.3f * s + 8.0f, 36.0f);
    return r;
}

void second_bar_panel_body(App& app, const Appearance& appearance) {
    const float s = app.font_size;
    const SecondBarMetrics metrics = second_bar_metrics(s);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + band_padding_y));
    RowLine row = RowLine::here(appearance, metrics.h, ImGui::GetStyle().ItemSpacing.x);
    second_bar_contents(appearance, app.font_size_text, app.actions, row, origin.x + width, s,
                        metrics);
    take_box(origin, ImVec2(width, band_padding_y + row.height + band_padding_y));
}

}  // namespace mireldon

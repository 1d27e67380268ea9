/*
 * Draws the program's buttons and its underlined site link through the toolkit, and records each
 * one in the trace. styled_button and soft_button choose a fill, text and outline colour and pass
 * them to draw_button. It pushes the font, colours and frame style, has the toolkit draw and
 * hit-test an unlabelled frame, centres the label's ink on it, then pops everything. The padding,
 * width and height helpers compute the same sizes the drawing uses, so callers can lay out a row
 * before drawing it.
 */
#include "ui/buttons.h"

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "ui/hairline.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

// The three colours of one button; one fill serves the idle, hovered and pressed states alike, so
// the frame keeps its colour under the pointer and while pressed.
struct Look {
    ImU32 fill, text, outline;
};

// Indexed by ButtonKind.
constexpr ImU32 kind_fill[] = {palette::accent_blue, palette::white, palette::danger_fill,
                               palette::transparent};
// Each of these arrays holds one entry per ButtonKind, in the enum's order Primary, Secondary,
// Danger, Plain, so a kind's value indexes all three alike.
constexpr ImU32 kind_text[] = {palette::white, palette::text_primary, palette::danger_red,
                               palette::text_secondary};
constexpr ImU32 kind_outline[] = {palette::accent_blue, palette::line_gray, palette::danger_red,
                                  palette::transparent};

Response draw_button(std::string_view text, float label_size, Look look, ImVec2 min_size,
                     float padding_x) {
    std::string label(text);
    ImGui::PushFont(nullptr, label_size);
    ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, look.fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, look.fill);
    ImGui::PushStyleColor(ImGuiCol_Text, look.text);
    ImGui::PushStyleColor(ImGuiCol_Border, look.outline);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(padding_x, ImGui::GetStyle().FramePadding.y));
    // Measured after the font push, so the width is that of the label at its own size.
    ImVec2 text_size = ImGui::CalcTextSize(label.c_str());
    // The height counts the text as one em, so a button keeps the height its size gives it.
    ImVec2 size(std::max(min_size.x, text_size.x + 2.0f * padding_x),
                std::max(min_size.y, label_size + 2.0f * ImGui::GetStyle().FramePadding.y));
    Response r;
    // The toolkit draws the frame only; the label's ink is centred on it afterwards.
    // Not aligned to the line's text baseline: rows place their buttons themselves.
    r.clicked = ImGui::Button(("##" + label).c_str(), size);
    if (ImGui::IsItemVisible())
        centred_label(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), label,
                      ImGui::GetColorU32(ImGuiCol_Text));
    r.hovered = ImGui::IsItemHovered();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    // These pops match the 3 style vars, 5 colours and the font pushed above; a change to the
    // pushes must change these counts with it.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(5);
    ImGui::PopFont();
    trace::record(trace::kind::button, text, r.min, r.max, label_size, look.text);
    return r;
}

}  // namespace

// Half the label size, clamped to 6 through 20: size 13 gives 6.5, size 8 is first raised to 12
// and gives 6, and size 50 gives 20.
float styled_button_padding(float size) {
    float label = std::max(size, min_label_size);
    return std::min(20.0f, std::max(6.0f, 0.5f * label));
}

float styled_button_width(std::string_view text, float size) {
    return text_size(text, std::max(size, min_label_size)).x + 2.0f * styled_button_padding(size);
}

// Size 13 gives max(27, 28) = 28; size 20 gives 34.
float button_height(float size) { return std::max(size + 14.0f, 28.0f); }

Response styled_button(std::string_view text, ButtonKind kind, float size) {
    float label_size = std::max(size, min_label_size);
    // The kind's value is the index into the three colour tables.
    auto k = static_cast<std::size_t>(kind);
    Response r = draw_button(text, label_size, Look{kind_fill[k], kind_text[k], kind_outline[k]},
                             ImVec2(0.0f, button_height(size)), styled_button_padding(size));
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return r;
}

Response soft_button(std::string_view text, float size) {
    // Read before drawing, so the button spans the rest of the current region.
    float width = ImGui::GetContentRegionAvail().x;
    Response r = draw_button(text, std::max(size, min_label_size),
                             Look{palette::band_fill, palette::text_primary, palette::line_gray},
                             ImVec2(width, button_height(size)), ImGui::GetStyle().FramePadding.x);
    if (r.hovered || r.clicked) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return r;
}

std::string_view maker_site_url() { return MIRELDON_MAKER_SITE_URL; }
std::string_view maker_site_host() { return MIRELDON_MAKER_SITE_HOST; }

Response maker_site_link(std::string_view label, float size, ImU32 color) {
    std::string text(label);
    ImGui::PushFont(nullptr, size);
    ImVec2 text_size = ImGui::CalcTextSize(text.c_str());
    // Taken before the button moves the cursor, so the text and underline are drawn over the
    // button's rectangle.
    ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::PushID(text.c_str());
    Response r;
    // Kept at least 1 wide, since the toolkit does not take a zero-size invisible button; its
    // height is the text's.
    r.clicked = ImGui::InvisibleButton("##link", ImVec2(std::max(text_size.x, 1.0f), text_size.y));
    r.hovered = ImGui::IsItemHovered();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    ImGui::PopID();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddText(pos, color, text.c_str());
    // The underline runs one point above the text's bottom edge, across the text's full width.
    float y = pos.y + text_size.y - 1.0f;
    horizontal_hairline(draw, pos.x, pos.x + text_size.x, y, color);
    ImGui::PopFont();
    trace::record(trace::kind::link, text, r.min, r.max, size, color);
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Opens the site in the same frame as the click.
    if (r.clicked) platform::open_url(maker_site_url());
    return r;
}

}  // namespace mireldon

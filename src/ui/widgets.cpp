#include "ui/widgets.h"

#include <imgui_internal.h>

#include "ui/palette.h"

namespace mireldon {

namespace {

// Whether the widget of this label is held pressed: known before it is drawn, so that
// its text can be white in the same frame.
bool held(const char* label) { return ImGui::GetActiveID() == ImGui::GetID(label); }

void push_control_colours(bool pressed) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::control_gray);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, palette::white);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, palette::pressed_blue);
    ImGui::PushStyleColor(ImGuiCol_Button, palette::control_gray);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, palette::white);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, palette::pressed_blue);
    if (pressed) ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
}

void pop_control_colours(bool pressed) { ImGui::PopStyleColor(pressed ? 7 : 6); }

void outline(ImVec2 min, ImVec2 max, ImU32 color) {
    ImGui::GetWindowDrawList()->AddRect(min, max, color, ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

// The outline of the frame just drawn, for its state.
void state_outline(ImVec2 min, ImVec2 max, bool open) {
    if (ImGui::IsItemActive())
        outline(min, max, palette::pressed_blue);
    else if (open || ImGui::IsItemHovered())
        outline(min, max, palette::accent_blue);
}

}  // namespace

bool check_box(const char* label, bool* value) {
    // The label stands beside the box, on the window's fill: it keeps its colour.
    push_control_colours(false);
    const bool changed = ImGui::Checkbox(label, value);
    pop_control_colours(false);
    // The frame is the square at the start of the item; the label stands beside it.
    const ImVec2 min = ImGui::GetItemRectMin();
    const float side = ImGui::GetFrameHeight();
    state_outline(min, ImVec2(min.x + side, min.y + side), false);
    return changed;
}

bool control_button(const char* label) {
    const bool pressed = held(label);
    push_control_colours(pressed);
    const bool clicked = ImGui::Button(label);
    pop_control_colours(pressed);
    state_outline(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), false);
    return clicked;
}

bool begin_combo_box(const char* label, const char* preview, ImGuiComboFlags flags) {
    const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID(label));  // as the toolkit names it
    const bool was_open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
    const bool pressed = held(label);
    push_control_colours(pressed);
    if (was_open) {
        // Open: white fill and the accent outline, as while hovered.
        ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::white);
        ImGui::PushStyleColor(ImGuiCol_Button, palette::white);
    }
    const bool open = ImGui::BeginCombo(label, preview, flags);
    // The combo's frame is the last item until its popup draws entries.
    if (was_open) ImGui::PopStyleColor(2);
    pop_control_colours(pressed);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImRect frame = g.LastItemData.Rect;
    if (open) {
        // Inside the popup now: the outline goes on the frame in its parent window.
        ImGui::GetForegroundDrawList()->AddRect(frame.Min, frame.Max, palette::accent_blue,
                                                ImGui::GetStyle().FrameRounding, 0, 1.0f);
    } else {
        state_outline(frame.Min, frame.Max, was_open);
    }
    return open;
}

bool combo_entry(const char* label, bool selected) {
    // The selection stroke: white text on the accent fill of the chosen entry.
    if (selected) ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
    const bool clicked = ImGui::Selectable(label, selected);
    if (selected) ImGui::PopStyleColor();
    if (selected) ImGui::SetItemDefaultFocus();
    return clicked;
}

void text_field_outline() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (ImGui::IsItemActive())
        outline(min, max, palette::white);
    else if (ImGui::IsItemHovered())
        outline(min, max, palette::accent_blue);
}

}  // namespace mireldon

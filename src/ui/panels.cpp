/*
 * Lays out the main window's panels as fixed toolkit windows. Each top or bottom band sizes itself
 * to its contents and adds its height to PanelLayout, and the central panel fills what the bands
 * leave, so every band must be drawn before the central panel in a frame. The flat panel style is
 * pushed only around Begin, so each body runs with the caller's style.
 */
#include "ui/panels.h"

#include <cfloat>

#include "ui/hairline.h"
#include "ui/palette.h"
#include "ui/trace.h"

namespace mireldon {

namespace {

// No title, moving, resizing, collapsing, saved settings or scrolling, and focus never brings a
// panel in front of the others.
constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse;

// Pushes four style variables and one colour; pop_panel_style pops exactly these counts, so the
// two must change together.
void push_panel_style(ImVec2 margin) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::band_fill);
}

void pop_panel_style() {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
}

// A band: margins 8 × 2 like a side panel, a 1-point line on its inner edge.
float band(const char* id, float y, ImVec2 pivot, bool line_at_bottom,
           const std::function<void()>& body) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    float width = vp->Size.x;
    // Pivot (0,0) pins the band's top-left corner at y; pivot (0,1) pins its bottom-left corner
    // there, so a bottom band grows upwards from y.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x, vp->Pos.y + y), ImGuiCond_Always, pivot);
    // Width fixed to the viewport's; height at least 20, else what the automatic resize gives.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 20.0f), ImVec2(width, FLT_MAX));
    push_panel_style(ImVec2(8.0f, 2.0f));
    ImGui::Begin(id, nullptr, panel_flags | ImGuiWindowFlags_AlwaysAutoResize);
    pop_panel_style();
    body();
    ImVec2 pos = ImGui::GetWindowPos();
    ImVec2 size = ImGui::GetWindowSize();
    trace::record(trace::kind::panel, id, pos, pos + size);
    // The band's last pixel row at its lower edge, its first one at its upper edge.
    float line_y = line_at_bottom ? pos.y + size.y - 1.0f : pos.y;
    // The full-screen clip keeps the window's own clip rectangle from cutting off a line on its
    // edge row.
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    horizontal_hairline(ImGui::GetWindowDrawList(), pos.x, pos.x + size.x, line_y,
                        palette::line_gray);
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();
    // The caller adds this height to top_used or bottom_used.
    return size.y;
}

}  // namespace

void top_panel(PanelLayout& layout, const char* id, const std::function<void()>& body) {
    // Each top band starts where the one before it ended: bands 30 and 40 high leave top_used at
    // 70.
    layout.top_used += band(id, layout.top_used, ImVec2(0.0f, 0.0f), true, body);
}

void bottom_panel(PanelLayout& layout, const char* id, const std::function<void()>& body) {
    float h = ImGui::GetMainViewport()->Size.y;
    // The band's lower edge sits at the viewport's height minus what earlier bottom bands took, so
    // they stack upwards from the bottom.
    layout.bottom_used += band(id, h - layout.bottom_used, ImVec2(0.0f, 1.0f), false, body);
}

void central_panel(const PanelLayout& layout, const char* id, const std::function<void()>& body) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Negative when the bands take more than the viewport; the size below clamps it to zero.
    float height = vp->Size.y - layout.top_used - layout.bottom_used;
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x, vp->Pos.y + layout.top_used));
    ImGui::SetNextWindowSize(ImVec2(vp->Size.x, height > 0.0f ? height : 0.0f));
    push_panel_style(ImVec2(8.0f, 8.0f));
    ImGui::Begin(id, nullptr, panel_flags);
    pop_panel_style();
    trace::record(trace::kind::panel, id, ImGui::GetWindowPos(),
                  ImGui::GetWindowPos() + ImGui::GetWindowSize());
    body();
    ImGui::End();
}

}  // namespace mireldon

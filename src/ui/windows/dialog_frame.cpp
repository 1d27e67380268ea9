#include "ui/windows/dialog_frame.h"

#include "ui/trace.h"

namespace mireldon {

void anchor_next_window_at_centre() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetWorkCenter(), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
}

void dialog_window(const Appearance& appearance, bool& shown, const char* title,
                   ImGuiWindowFlags flags, const std::function<void()>& body) {
    bool open = true;
    // The title bar takes the font in effect when the window begins.
    ImGui::PushFont(nullptr, appearance.text.heading);
    ImGui::Begin(title, &open, flags | ImGuiWindowFlags_NoCollapse);
    ImGui::PopFont();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    trace::record(trace::kind::window, title, pos, ImVec2(pos.x + size.x, pos.y + size.y),
                  appearance.text.heading);
    body();
    ImGui::End();
    if (!open) shown = false;
}

void add_space(float h) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + h));
}

}  // namespace mireldon

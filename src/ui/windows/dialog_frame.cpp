#include "ui/windows/dialog_frame.h"

namespace mireldon {

void dialog_window(const Appearance& appearance, bool& shown, FittedWindow window,
                   const std::function<void()>& body) {
    bool open = true;
    window.open = &open;
    // The title bar takes the font in effect when the window begins.
    ImGui::PushFont(nullptr, appearance.text.heading);
    const bool contents_shown = begin_fitted_window(window);
    ImGui::PopFont();
    if (contents_shown) body();
    ImGui::End();
    if (!open) shown = false;
}

void add_space(float h) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + h));
}

}  // namespace mireldon

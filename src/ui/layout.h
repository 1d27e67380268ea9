// A layout scope: the style values that a widget may change for the widgets drawn
// after it in the same scope. A nested scope starts as a copy of its parent, so
// what it changes never reaches the parent.
#pragma once
#include <imgui.h>

namespace mireldon {

struct Ui {
    float button_padding_x = 12.0f;

    // A scope at the top of a panel or window, from the current toolkit style.
    static Ui from_style() { return Ui{ImGui::GetStyle().FramePadding.x}; }
    Ui nested() const { return *this; }
};

}  // namespace mireldon

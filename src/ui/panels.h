// The band panels and the central panel of the main window, as toolkit windows
// with fixed identities laid out edge to edge.
#pragma once
#include <functional>

namespace mireldon {

// The frame's panel layout: what the bands take from the window's edges.
struct PanelLayout {
    float top_used = 0.0f;
    float bottom_used = 0.0f;
};

// A full-width band at the top (below earlier ones) or at the bottom; at least 20
// high, else as high as its contents; not resizable.
void top_panel(PanelLayout& layout, const char* id, const std::function<void()>& body);
void bottom_panel(PanelLayout& layout, const char* id, const std::function<void()>& body);
// What the bands leave, with an inner margin of 8 and the panel fill.
void central_panel(const PanelLayout& layout, const char* id, const std::function<void()>& body);

}  // namespace mireldon

// How every floating window fits the main window: whole inside it, title bar included,
// never larger than it less a margin (what does not fit scrolls inside), and at least as
// wide as its title. Only a main window narrower than the title shortens it with "…".
#pragma once
#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string_view>

namespace mireldon {

// The room kept free between a window and the main window's edges.
constexpr float window_margin = 8.0f;

struct FittedWindow {
    std::string_view title;  // shown in the title bar
    const char* id;          // "###name": the identity, which a shortened title keeps
    bool* open = nullptr;    // bound to the title bar's close control; none without one
    ImGuiWindowFlags flags = 0;
    // The window's own bounds, narrowed to what the main window has room for.
    ImVec2 min_size{0.0f, 0.0f};
    ImVec2 max_size{FLT_MAX, FLT_MAX};
    // None: centred on the main window in every frame, and not movable. Else where its
    // top-left corner stands the first time, from the main window's; the user may move it.
    std::optional<ImVec2> first_offset = std::nullopt;
};

// Begins the window in the current font (the title bar's) and records it in the trace;
// end it with ImGui::End whatever this returns.
bool begin_fitted_window(const FittedWindow& window);

}  // namespace mireldon

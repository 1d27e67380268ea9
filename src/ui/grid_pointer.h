// The pointer facts of one frame that the grid's click paths use instead of widget
// responses, read from the toolkit's input state once per frame.
#pragma once
#include <imgui.h>

#include <optional>

#include "app/app.h"

namespace mireldon {

struct GridPointerInput {
    bool primary_released = false;    // some release of the primary button this frame
    bool secondary_released = false;  // some release of the secondary button this frame
    bool decidedly_dragging = false;  // a press that can no longer be a click is held or ends
    bool double_clicked = false;      // a primary release that was the second click exactly
    std::optional<ImVec2> pointer_pos;
    bool ctrl_or_command = false;
    bool shift_held = false;
};

// The facts of the current frame; blank (only the two modifiers kept) while blocked.
GridPointerInput grid_pointer_input(const App& app, bool ctrl_or_command, bool shift_held);

}  // namespace mireldon

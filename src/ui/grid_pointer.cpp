#include "ui/grid_pointer.h"

#include <algorithm>

#include "ui/toolkit_ext.h"

namespace mireldon {

namespace {

// The toolkit's longest press that still counts as a click, in seconds.
constexpr float max_click_duration = 0.8f;

// How long button b had been held when it was last let go, or is held now.
float length_sqr(ImVec2 v) { return v.x * v.x + v.y * v.y; }

float press_duration(const ImGuiIO& io, int b) {
    return io.MouseDown[b] ? io.MouseDownDuration[b] : io.MouseDownDurationPrev[b];
}

// A press of button b that is held now, or was let go this frame, which could still be a
// click: it never moved farther than the click distance from where it was pressed
// (io.MouseDragMaxDistanceSqr is that distance's maximum since the press) and has not
// been held longer than a click may take.
bool could_be_click(const ImGuiIO& io, int b) {
    float moved = io.MouseDragMaxDistanceSqr[b];
    // The toolkit stops tracking the distance at the release; the last position counts too.
    if (ImGui::IsMousePosValid(&io.MousePos))
        moved = std::max(moved, length_sqr(io.MousePos - io.MouseClickedPos[b]));
    const float limit = io.MouseDragThreshold;
    return moved <= limit * limit && press_duration(io, b) <= max_click_duration;
}

// True while a dialog or the cell editor window is open: the grid takes no clicks then.
bool grid_pointer_blocked(const App& app) {
    return app.editor_edit.has_value() || app.show_search || app.show_columns_dialog ||
           app.show_blank_filter || app.show_about;
}

}  // namespace

// The mapping onto the toolkit:
// - primary_released / secondary_released: a mouse-button event of the toolkit's trail
//   (the events the toolkit processed this frame) with Down false for button 0 / 1.
// - double_clicked: that primary release, counted as a click (could_be_click), ends the
//   press that io.MouseClickedLastCount counted as the second of a series (the toolkit
//   counts at the press, within io.MouseDoubleClickTime and distance; a third press
//   counts 3, so a triple click is not a double click).
// - decidedly_dragging: a button is down (io.MouseDown) or released this frame, no
//   press event this frame, no held or released press could still be a click, and no
//   release of this frame counted as a click.
// - pointer_pos: io.MousePos while it is valid (the toolkit's latest position over the
//   window); absent when the pointer has left it.
GridPointerInput grid_pointer_input(const App& app, bool ctrl_or_command, bool shift_held) {
    GridPointerInput in;
    in.ctrl_or_command = ctrl_or_command;
    in.shift_held = shift_held;
    if (grid_pointer_blocked(app)) return in;

    const ImGuiIO& io = ImGui::GetIO();
    const toolkit::ButtonEvents events = toolkit::button_events_this_frame();
    const bool(&released)[ImGuiMouseButton_COUNT] = events.released;
    const bool any_press = events.any_press;
    in.primary_released = released[ImGuiMouseButton_Left];
    in.secondary_released = released[ImGuiMouseButton_Right];

    bool any_down = false, any_release = false, any_click = false, any_could_click = false;
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
        if (!io.MouseDown[b] && !released[b]) continue;
        any_down |= io.MouseDown[b];
        any_release |= released[b];
        const bool could = could_be_click(io, b);
        any_could_click |= could;
        if (released[b] && could) any_click = true;
    }
    in.double_clicked = in.primary_released && could_be_click(io, ImGuiMouseButton_Left) &&
                        io.MouseClickedLastCount[ImGuiMouseButton_Left] == 2;
    in.decidedly_dragging =
        (any_down || any_release) && !any_press && !any_could_click && !any_click;
    if (ImGui::IsMousePosValid(&io.MousePos)) in.pointer_pos = io.MousePos;
    return in;
}

}  // namespace mireldon

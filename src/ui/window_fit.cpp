#include "ui/window_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/grid_text.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"

namespace mireldon {

namespace {

ImVec2 least(ImVec2 a, ImVec2 b) { return ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)); }
ImVec2 most(ImVec2 a, ImVec2 b) { return ImVec2(std::max(a.x, b.x), std::max(a.y, b.y)); }

// What the title bar takes beside its text, as the toolkit lays it out: the frame padding
// on both ends and, with a close control, the control (as high as the text) with a gap on
// either side of it.
float title_room(bool close_control) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float room = 2.0f * style.FramePadding.x;
    if (close_control) room += ImGui::GetFontSize() + 2.0f * style.ItemInnerSpacing.x;
    return room;
}

float text_width(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// The part of the main window a window may take: all of it less the margin.
toolkit::Box window_room() {
    const ImGuiViewport* main = ImGui::GetMainViewport();
    const ImVec2 margin(window_margin, window_margin);
    const ImVec2 size = most(main->WorkSize - margin * 2.0f, ImVec2(0.0f, 0.0f));
    return {main->WorkPos + margin, main->WorkPos + margin + size};
}

// Where `rect` stands when moved the least to lie inside `room`; a rectangle larger than
// the room keeps to its top-left corner, so its title bar stays in view.
ImVec2 kept_inside(const toolkit::Box& rect, const toolkit::Box& room) {
    const ImVec2 size = rect.max - rect.min;
    return ImVec2(std::max(std::min(rect.min.x, room.max.x - size.x), room.min.x),
                  std::max(std::min(rect.min.y, room.max.y - size.y), room.min.y));
}

// The title as shown in a window at most `width` wide, in the current font.
std::string title_within(std::string_view title, float width, bool close_control) {
    return fit_with_ellipsis(title, width - title_room(close_control), text_width);
}

// The least width that shows `title` whole beside the close control, in the current font.
float title_width(std::string_view title, bool close_control) {
    return std::ceil(text_width(title) + title_room(close_control));
}

}  // namespace

bool begin_fitted_window(const FittedWindow& window) {
    const toolkit::Box room = window_room();
    const ImVec2 room_size = room.max - room.min;
    const bool close_control = window.open != nullptr;
    const std::string shown = title_within(window.title, room_size.x, close_control);
    const std::string name = shown + window.id;

    // The room bounds the window's own sizes, and the title widens it within the room.
    ImVec2 min_size = least(window.min_size, room_size);
    min_size.x = std::max(min_size.x, std::min(title_width(shown, close_control), room_size.x));
    const ImVec2 max_size = most(least(window.max_size, room_size), min_size);
    ImGui::SetNextWindowSizeConstraints(min_size, max_size);

    ImGuiWindowFlags flags = window.flags | ImGuiWindowFlags_NoCollapse;
    const ImGuiViewport* main = ImGui::GetMainViewport();
    if (!window.first_offset) {
        ImGui::SetNextWindowPos(main->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        flags |= ImGuiWindowFlags_NoMove;
    } else {
        ImGui::SetNextWindowPos(main->WorkPos + *window.first_offset, ImGuiCond_FirstUseEver);
        // Where it stood last (dragged, remembered, or in a larger main window), moved in.
        if (const std::optional<toolkit::Box> last = toolkit::window_rect(name.c_str())) {
            const ImVec2 pos = kept_inside(*last, room);
            if (pos.x != last->min.x || pos.y != last->min.y)
                ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
        }
    }

    const bool shown_now = ImGui::Begin(name.c_str(), window.open, flags);
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    trace::record(trace::kind::window, window.title, pos, pos + size);
    trace::record(trace::kind::title, shown, pos,
                  ImVec2(pos.x + size.x, pos.y + ImGui::GetFrameHeight()));
    return shown_now;
}

}  // namespace mireldon

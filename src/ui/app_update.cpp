#include "ui/app_update.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/handle_action.h"
#include "app/load.h"
#include "app/save.h"
#include "ui/appearance.h"
#include "ui/central_view.h"
#include "ui/palette.h"
#include "ui/panels.h"
#include "ui/second_bar.h"
#include "ui/shortcut_keys.h"
#include "ui/status_bar.h"
#include "ui/toolbar.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/widgets.h"
#include "ui/window_fit.h"
#include "ui/windows/dialogs.h"

namespace mireldon {

namespace {

// While the pointer rests over the window, frames until the hover delays have passed.
void request_hover_frames(App& app) {
    if (!ImGui::IsMousePosValid()) return;  // the pointer is away: wait for input
    const ImGuiStyle& style = ImGui::GetStyle();
    // Long enough for the slowest delay to pass and its tooltip to size itself.
    const float settled =
        style.HoverStationaryDelay + std::max(style.HoverDelayShort, style.HoverDelayNormal) + 0.1f;
    if (toolkit::mouse_stationary_seconds() < settled)
        request_repaint_after(app, hover_frame_interval);
}

// The toast: its text this far inside its box, the box this far above the window's
// bottom edge, with round corners; redrawn at this interval while it counts down.
constexpr float toast_padding_x = 14.0f, toast_padding_y = 10.0f;
constexpr float toast_bottom_gap = 32.0f, toast_rounding = 10.0f;
constexpr double toast_frame_interval = 0.060;
// The most one frame counts down: a frame that follows a modal box, a file dialog or a
// save of several seconds has all that blocked time as its frame time, which would end
// the message before its first frame was seen.
constexpr float toast_longest_step = 0.1f;

// The message's lines: the whole text on one line where it fits into `width`, else
// broken as Japanese text is set (and at its line breaks), so that none runs past the
// window's edges.
std::vector<TextLine> toast_lines(const std::string& text, ImFont* font, float font_size,
                                  float width) {
    if (text.find('\n') == std::string::npos &&
        font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, text.c_str()).x <= width)
        return {TextLine{0, text.size()}};
    return wrap_lines(text, std::max(width, 0.0f), font, font_size);
}

// The transient message: counted down by the time of drawn frames, then drawn above
// everything.
void draw_toast(App& app, const Appearance& appearance) {
    if (!app.toast_text) return;
    app.toast_seconds -= std::min(ImGui::GetIO().DeltaTime, toast_longest_step);
    if (app.toast_seconds <= 0.0f) {
        app.toast_text.reset();
        return;
    }
    ImFont* font = proportional_font(appearance);
    const float font_size = toolkit_font_size(appearance, app.font_size);
    const std::string& text = *app.toast_text;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const std::vector<TextLine> lines =
        toast_lines(text, font, font_size, vp->Size.x - 2.0f * (window_margin + toast_padding_x));
    std::vector<float> widths;
    float widest = 0.0f;
    for (const TextLine& l : lines) {
        const char* b = text.data() + l.begin;
        widths.push_back(font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, b, text.data() + l.end).x);
        widest = std::max(widest, widths.back());
    }
    // CalcTextSizeA's line height.
    const float text_height = font_size * static_cast<float>(lines.size());
    ImVec2 box(widest + 2.0f * toast_padding_x, text_height + 2.0f * toast_padding_y);
    ImVec2 min(vp->Pos.x + (vp->Size.x - box.x) * 0.5f,
               vp->Pos.y + vp->Size.y - box.y - toast_bottom_gap);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled(min, ImVec2(min.x + box.x, min.y + box.y), palette::toast_fill,
                        toast_rounding);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ImVec2 at(min.x + toast_padding_x + (widest - widths[i]) * 0.5f,
                        min.y + toast_padding_y + font_size * static_cast<float>(i));
        draw->AddText(font, font_size, at, palette::white, text.data() + lines[i].begin,
                      text.data() + lines[i].end);
    }
    trace::record(trace::kind::toast, text, min, ImVec2(min.x + box.x, min.y + box.y),
                  app.font_size, palette::white);
    request_repaint_after(app, toast_frame_interval);
}

}  // namespace

void app_update(App& app, Appearance& appearance) {
    // What the last frame held back, now that it is on the screen.
    save_held_target(app);
    show_held_load_failure(app, ImGui::GetFrameCount());
    poll_load(app);
    take_shortcut_keys(app);

    PanelLayout layout;
    top_panel(layout, "##toolbar_panel", [&] { toolbar_panel_body(app, appearance); });
    top_panel(layout, "##second_bar_panel", [&] { second_bar_panel_body(app, appearance); });
    bottom_panel(layout, "##status_panel", [&] { status_panel_body(app, appearance); });
    central_panel(layout, "##central_panel", [&] { central_panel_body(app, appearance); });

    about_window(app, appearance);
    column_visibility_window(app, appearance);
    blank_filter_window(app, appearance);
    search_window(app, appearance);
    cell_editor_window(app, appearance);

    std::vector<Action> actions = std::move(app.actions);
    app.actions.clear();
    for (Action a : actions) handle_action(app, a);
    if (std::exchange(app.font_size_changed, false)) apply_font_size(appearance, app.font_size);

    draw_toast(app, appearance);
    request_hover_frames(app);
}

}  // namespace mireldon

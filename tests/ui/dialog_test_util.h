// Finding and working the bands' and dialogs' widgets through real frames.
#pragma once
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "support/frame_driver.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/windows/dialogs.h"

namespace mireldon::test {

inline ImVec2 center(const trace::Drawn& d) {
    return ImVec2((d.min.x + d.max.x) / 2, (d.min.y + d.max.y) / 2);
}

// The centre of the last drawn item of `kind` with `text`; fails the test when none.
inline ImVec2 center_of(std::string_view kind, const std::string& text) {
    const trace::Drawn* d = trace::find(kind, text);
    EXPECT_NE(d, nullptr) << kind << " " << text;
    return d ? center(*d) : ImVec2(-100, -100);
}

inline void click_at(FrameDriver& driver, App& app, ImVec2 pos) {
    driver.mouse_move(pos);
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    driver.mouse_button(0, false);
    driver.frame(app);
}

// Frames to settle the layout (bands size themselves a frame late), then a click on the item.
inline void click_item(FrameDriver& driver, App& app, std::string_view kind,
                       const std::string& text) {
    driver.frames(app, 2);
    click_at(driver, app, center_of(kind, text));
}

inline void tap(FrameDriver& driver, App& app, ImGuiKey key) {
    driver.key(key, true);
    driver.frame(app);
    driver.key(key, false);
    driver.frame(app);
}

// The title-bar close control of the window `title` (identity `id`) drawn in the last
// frame: the toolkit puts it at the bar's right end, a square as high as the title text.
inline ImVec2 close_control_of(const char* title, const char* id) {
    const trace::Drawn* w = trace::find(trace::kind::window, title);
    EXPECT_NE(w, nullptr) << title;
    const std::optional<toolkit::TitleBar> bar = toolkit::title_bar(id);
    if (!w || !bar) return ImVec2(-100, -100);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const float side = bar->height - 2 * pad.y;
    return ImVec2(w->max.x - pad.x - side / 2, w->min.y + pad.y + side / 2);
}

// The window stays centred on the main window: dragging its title bar does not move it,
// and resizing the main window takes it along. Leaves the main window at 1000 × 600.
inline void expect_anchored_at_centre(FrameDriver& driver, App& app, const char* title) {
    auto centre_of_window = [&] {
        const trace::Drawn* w = trace::find(trace::kind::window, title);
        EXPECT_NE(w, nullptr) << title;
        return w ? center(*w) : ImVec2();
    };
    auto expect_centre = [&](ImVec2 c) {
        EXPECT_NEAR(centre_of_window().x, c.x, 1) << title;
        EXPECT_NEAR(centre_of_window().y, c.y, 1) << title;
    };
    expect_centre(ImVec2(driver.size().x / 2, driver.size().y / 2));
    const trace::Drawn w = *trace::find(trace::kind::window, title);
    driver.mouse_move(ImVec2(w.min.x + 30, w.min.y + 8));
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    driver.mouse_move(ImVec2(w.min.x + 230, w.min.y + 208));
    driver.frames(app, 2);
    driver.mouse_button(0, false);
    driver.frame(app);
    expect_centre(ImVec2(driver.size().x / 2, driver.size().y / 2));
    driver.resize(ImVec2(1000, 600));
    driver.frames(app, 2);
    expect_centre(ImVec2(500, 300));
}

}  // namespace mireldon::test

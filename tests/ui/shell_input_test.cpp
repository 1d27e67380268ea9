// The window shell's own way from SDL's events to the toolkit, fed with made-up events on
// SDL's dummy video driver. The backend's global mouse state is made to lag as it does on
// X11 after a warp (it keeps the place of the last press or release): every press and
// release still acts where it happened, once, in the frames the shell draws at once.
#include "main/shell_input.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_impl_sdl2.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "grid_test_util.h"
#include "ui/toolkit_ext.h"

namespace mireldon {
namespace {

// Where the backend's global mouse state says the pointer is, and whether a button is down
// as far as the backend knows; kept from the events handed to the toolkit.
ImVec2 global_state(1274, 4);
bool button_down = false;

void follow_raw_input(const SDL_Event& e) {
    if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) return;
    global_state = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    button_down = e.type == SDL_MOUSEBUTTONDOWN;
}

// The backend's frame start with its fallback on X11: while no button is down, the global
// state's place is queued after the frame's events.
void lagging_backend_frame() {
    ImGui_ImplSDL2_NewFrame();
    if (!button_down) ImGui::GetIO().AddMousePosEvent(global_state.x, global_state.y);
}

struct DummyVideo {
    SDL_Window* window = nullptr;
    DummyVideo() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("shell", 0, 0, 1280, 760, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
    }
    ~DummyVideo() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

struct Backend {
    explicit Backend(SDL_Window* window) { ImGui_ImplSDL2_InitForOther(window); }
    ~Backend() { ImGui_ImplSDL2_Shutdown(); }
};

struct ShellClicks {
    DummyVideo video;
    test::FrameDriver driver;
    Backend backend{video.window};
    App app;
    ShellEvents events{SDL_GetWindowID(video.window)};

    ShellClicks() : app(test::app_with_table({"code", "name"}, thirty_rows(), test::TableFile{})) {
        global_state = ImVec2(1274, 4);
        button_down = false;
        for (int i = 0; i < 3; ++i) frame();
    }
    static grid_test::Cells thirty_rows() {
        grid_test::Cells cells;
        for (int i = 0; i < 30; ++i)
            cells.push_back({"a" + std::to_string(i), "b" + std::to_string(i)});
        return cells;
    }

    // One frame as the shell draws it.
    void frame() {
        events.hand_to_toolkit(follow_raw_input);
        start_backend_frame(lagging_backend_frame);
        driver.frame(app);
    }
    // The frames the shell draws at once after input: until the toolkit's queue is empty.
    void take() {
        frame();
        for (int i = 0; i < 10 && toolkit::input_events_queued(); ++i) frame();
        EXPECT_FALSE(toolkit::input_events_queued());
    }

    SDL_Event motion(ImVec2 p) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(video.window);
        e.motion.x = static_cast<int>(p.x);
        e.motion.y = static_cast<int>(p.y);
        return e;
    }
    SDL_Event button(ImVec2 p, bool down, int clicks = 1) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(video.window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = static_cast<Uint8>(clicks);
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(p.y);
        return e;
    }

    // One move to `p`, a rest with no events, then a press held over `held_frames` frames
    // of 1/60 s (none: the release comes in the press's batch).
    void click(ImVec2 at, int held_frames) {
        const ImVec2 p(std::floor(at.x), std::floor(at.y));  // SDL's places are whole pixels
        events.push(motion(p));
        take();
        for (int i = 0; i < 6; ++i) frame();
        EXPECT_EQ(ImGui::GetIO().MousePos.x, p.x);
        EXPECT_EQ(ImGui::GetIO().MousePos.y, p.y);
        events.push(button(p, true));
        if (held_frames > 0) {
            take();
            for (int i = 1; i < held_frames; ++i) frame();
        }
        events.push(button(p, false));
        take();
    }
    void rest() {
        for (int i = 0; i < 30; ++i) frame();
    }

    static ImVec2 number(std::size_t row) {
        const trace::Drawn* d = trace::find(trace::kind::rownum, std::to_string(row + 2));
        EXPECT_NE(d, nullptr) << row;
        return d ? grid_test::centre(*d) : ImVec2(0, 0);
    }
    static ImVec2 cell(std::string_view text) {
        const trace::Drawn* d = trace::find(trace::kind::cell, text);
        EXPECT_NE(d, nullptr) << text;
        return d ? ImVec2(d->min.x + 4.0f, grid_test::centre_y(*d)) : ImVec2(0, 0);
    }
    static ImVec2 button_centre(const char* label) {
        const trace::Drawn* d = trace::find(trace::kind::button, label);
        EXPECT_NE(d, nullptr) << label;
        return d ? grid_test::centre(*d) : ImVec2(0, 0);
    }
};

TEST(ShellInput, EachPressSelectsTheRowItLandsOn) {
    ShellClicks c;
    // Press lengths of about 10, 50 and 100 ms.
    constexpr int held[] = {0, 3, 6};
    for (std::size_t row = 1; row <= 15; row += 2)
        for (int frames : held) {
            c.click(ShellClicks::number(row), frames);
            EXPECT_EQ(c.app.selected_rows, std::set<std::size_t>{row})
                << "row " << row << ", held " << frames << " frames";
            c.rest();
        }
}

TEST(ShellInput, ToolbarButtonsRunOnceAndTheNextClickActsWhereItLands) {
    ShellClicks c;
    c.click(ShellClicks::number(2), 3);
    c.rest();
    c.click(ShellClicks::button_centre("行をコピー"), 3);
    c.rest();
    c.click(ShellClicks::number(5), 0);
    EXPECT_EQ(c.app.selected_rows, std::set<std::size_t>{5});
    c.rest();
    c.click(ShellClicks::button_centre("後ろに貼り付け"), 3);
    c.rest();
    ASSERT_EQ(c.app.rows.size(), 31u);
    EXPECT_EQ(c.app.rows[6][0], "a2");
    c.click(ShellClicks::number(8), 6);
    c.rest();
    EXPECT_EQ(c.app.rows.size(), 31u) << "the paste ran again";
    EXPECT_EQ(c.app.selected_rows, std::set<std::size_t>{8});
}

TEST(ShellInput, ADoubleClickOpensTheEditorOnTheCellClicked) {
    ShellClicks c;
    const ImVec2 p = ShellClicks::cell("b4");
    c.events.push(c.motion(p));
    c.take();
    for (int i = 0; i < 6; ++i) c.frame();
    for (int clicks = 1; clicks <= 2; ++clicks) {
        c.events.push(c.button(p, true, clicks));
        c.take();
        c.events.push(c.button(p, false, clicks));
        c.take();
    }
    ASSERT_TRUE(c.app.inline_edit.has_value());
    EXPECT_EQ(c.app.inline_edit->row, 4u);
    EXPECT_EQ(c.app.inline_edit->col, 1u);
    EXPECT_EQ(c.app.inline_edit->text, "b4");
}

TEST(ShellInput, TheGlobalStateNeverMovesThePointer) {
    ShellClicks c;
    c.events.push(c.motion(ImVec2(300, 400)));
    c.take();
    c.rest();
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 300.0f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 400.0f);
    // Leaving the window still reaches the toolkit.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.windowID = SDL_GetWindowID(c.video.window);
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    c.events.push(leave);
    c.take();
    c.frame();
    EXPECT_FALSE(ImGui::IsMousePosValid());
}

}  // namespace
}  // namespace mireldon

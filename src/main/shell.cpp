#include "main/shell.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

#include "app/load.h"
#include "main/frame_pacing.h"
#include "platform/platform.h"
#include "ui/app_update.h"
#include "ui/appearance.h"
#include "ui/palette.h"
#include "ui/text_field.h"

namespace mireldon {

namespace {

// The window's place and size, kept in the toolkit's saved state beside its widget
// memory. Updated whenever the window moves or is resized, so that what is written
// (every 30 seconds after a change, and at the end) never depends on the window
// still being there.
struct SavedWindow {
    int x = 0, y = 0, w = 0, h = 0;
    bool have = false;
};
SavedWindow saved_window;

void* window_read_open(const char* name) {
    return std::string_view(name) == "Main" ? &saved_window : nullptr;
}

void window_read_line(void*, const char* line) {
    int x, y, w, h;
    if (std::sscanf(line, "Rect=%d,%d,%d,%d", &x, &y, &w, &h) == 4)
        saved_window = {x, y, w, h, true};
}

void window_write_all(const char* type_name, ImGuiTextBuffer& out) {
    if (!saved_window.have) return;
    const SavedWindow& r = saved_window;
    out.appendf("[%s][Main]\nRect=%d,%d,%d,%d\n\n", type_name, r.x, r.y, r.w, r.h);
}

constexpr toolkit::SettingsSection window_section{"MireldonWindow", window_read_open,
                                                  window_read_line, window_write_all};

// A maximised, full-screen or minimised window keeps the place it had before.
void remember_window(SDL_Window* window) {
    if (SDL_GetWindowFlags(window) &
        (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN))
        return;
    SavedWindow r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    // The place kept is the frame's: a window manager puts a new window's frame, not
    // its inside, at the point asked for.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        r.x -= left;
        r.y -= top;
    }
    r.have = true;
    if (r.x == saved_window.x && r.y == saved_window.y && r.w == saved_window.w &&
        r.h == saved_window.h && saved_window.have)
        return;
    saved_window = r;
    toolkit::mark_settings_changed();
}

QueuedEvent queued_event_kind(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return QueuedEvent::Other;
    switch (event.key.keysym.sym) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
            return QueuedEvent::ModifierChange;
        default:
            return event.type == SDL_KEYDOWN ? QueuedEvent::KeyPress : QueuedEvent::Other;
    }
}

// A saved place is used only while a good part of the window would be on a screen
// (a screen may have gone since).
bool on_some_display(const SavedWindow& r) {
    SDL_Rect window{r.x, r.y, r.w, r.h}, display, common;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
        if (SDL_GetDisplayBounds(i, &display) == 0 &&
            SDL_IntersectRect(&window, &display, &common) && common.w >= 100 && common.h >= 50)
            return true;
    return false;
}

}  // namespace

std::optional<ShellError> run_shell(const WindowOptions& options, const AppCreator& create) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        return ShellError{std::string("SDL_Init failed: ") + SDL_GetError()};
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigInputTextCursorBlink = false;  // a blinking caret would need frames while idle
    io.IniSavingRate = 30.0f;
    std::string ini_path;
    if (char* pref = SDL_GetPrefPath("", options.app_name.c_str())) {
        ini_path = (std::filesystem::path(pref) / "imgui.ini").string();
        SDL_free(pref);
        io.IniFilename = ini_path.c_str();
    } else {
        io.IniFilename = nullptr;
    }
    toolkit::add_settings_section(window_section);
    if (io.IniFilename) ImGui::LoadIniSettingsFromDisk(io.IniFilename);

    int w = options.width, h = options.height;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (saved_window.have && saved_window.w >= options.min_width &&
        saved_window.h >= options.min_height) {
        w = saved_window.w;
        h = saved_window.h;
        if (on_some_display(saved_window)) {
            x = saved_window.x;
            y = saved_window.y;
        }
    }
    // Hidden until its first laid-out picture is ready: a window shown earlier stays
    // black for as long as the fonts, the toolkit and the first frames take.
    SDL_Window* window = SDL_CreateWindow(
        options.title.c_str(), x, y, w, h,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        ImGui::DestroyContext(context);
        SDL_Quit();
        return ShellError{std::string("SDL_CreateWindow failed: ") + SDL_GetError()};
    }
    SDL_SetWindowMinimumSize(window, options.min_width, options.min_height);
    if (options.icon) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(options.icon->pixels.data()), options.icon->width,
            options.icon->height, 32, options.icon->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        SDL_DestroyWindow(window);
        ImGui::DestroyContext(context);
        SDL_Quit();
        return ShellError{std::string("SDL_GL_CreateContext failed: ") + SDL_GetError()};
    }
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 150");
    platform::start_window_platform();
    connect_text_fields_to_clipboard();
    // What shows in the moment between the window's appearing and its first picture.
    constexpr auto fill = [](int shift) {
        return static_cast<std::uint8_t>((palette::band_fill >> shift) & 0xFFu);
    };
    platform::set_window_fill(fill(IM_COL32_R_SHIFT), fill(IM_COL32_G_SHIFT),
                              fill(IM_COL32_B_SHIFT));

    // Kept until the context goes: its atlas borrows the font bytes.
    Appearance appearance;
    setup_appearance(appearance, context);
    // A load given at start-up would take the processor from the first picture.
    LoadHold hold_loads;
    App app = create();

    bool running = true;
    auto handle = [&](const SDL_Event& event) {
        // The toolkit drops all input of a frame with a loss of focus in it, and SDL
        // reports such a loss late (around a dialog it comes with the next click, which
        // was then lost). SDL itself lets go of every key when the window loses the
        // keyboard, and what a dialog did meanwhile is taken up after it.
        const bool focus =
            event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                              event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        if (!focus) ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) running = false;
        if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window))
            return;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            remember_window(window);
    };
    FramePacer pacer;
    bool hidden = true;
    std::deque<SDL_Event> queued;
    std::vector<QueuedEvent> kinds;
    while (running) {
        SDL_Event event;
        for (;;) {
            platform::serve_pending_events();
            while (SDL_PollEvent(&event)) queued.push_back(event);
            if (!queued.empty()) break;
            // Nothing changes without input: sleep until input or the asked-for time,
            // while the clipboard is still served to other programs.
            const int timeout = pacer.wait_ms(FramePacer::Clock::now());
            if (timeout == 0) break;
            platform::wait_for_events(timeout);
        }
        const bool got = !queued.empty();
        kinds.clear();
        for (const SDL_Event& e : queued) kinds.push_back(queued_event_kind(e));
        const std::size_t now = events_for_frame(kinds);
        for (std::size_t i = 0; i < now; ++i) {
            handle(queued.front());
            queued.pop_front();
        }
        if (!running) break;

        const auto start = FramePacer::Clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        app.repaint_after.reset();
        app_update(app, appearance);
        ImGui::Render();
        int fw, fh;
        SDL_GL_GetDrawableSize(window, &fw, &fh);
        glViewport(0, 0, fw, fh);
        constexpr ImVec4 clear = palette::gl_channels(palette::window_clear);
        glClearColor(clear.x, clear.y, clear.z, clear.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        pacer.frame_drawn(start, got, app.repaint_after, current_frame_facts());
        if (hidden && pacer.settled()) {
            // The first laid-out picture, finished before the window shows. Showing
            // returns once the window is on the screen, so the picture goes in at once
            // (the hidden frames' swaps have readied the way there).
            glFinish();
            SDL_ShowWindow(window);
            hidden = false;
        }
        SDL_GL_SwapWindow(window);
        if (!hidden) hold_loads.release();
    }

    remember_window(window);
    if (io.IniFilename) ImGui::SaveIniSettingsToDisk(io.IniFilename);
    io.IniFilename = nullptr;  // saved: destroying the context must not write it again
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    {
        App dropped = std::move(app);  // the shell drops the application before the context
    }
    ImGui::DestroyContext(context);
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return std::nullopt;
}

}  // namespace mireldon

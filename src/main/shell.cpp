#include "main/shell.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/load.h"
#include "main/frame_pacing.h"
#include "main/shell_input.h"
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

// Everything the shell sets up, torn down in one place as far as it got: the toolkit's
// backends, the application (before the context), the context, the GL context, the
// window and SDL, in this order.
struct ShellParts {
    std::string ini_path;
    // Kept until the context goes: its atlas borrows the font bytes.
    Appearance appearance;
    // A load given at start-up would take the processor from the first picture.
    std::optional<LoadHold> hold_loads;
    bool sdl = false;
    ImGuiContext* context = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool backends = false;
    std::optional<App> app;

    ShellParts() = default;
    ShellParts(const ShellParts&) = delete;
    ShellParts& operator=(const ShellParts&) = delete;
    ~ShellParts() {
        if (backends) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        app.reset();
        if (context) ImGui::DestroyContext(context);
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (sdl) SDL_Quit();
    }
};

std::optional<ShellError> start_shell(ShellParts& parts, const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        return ShellError{std::string("SDL_Init failed: ") + SDL_GetError()};
    parts.sdl = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    IMGUI_CHECKVERSION();
    parts.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigInputTextCursorBlink = false;  // a blinking caret would need frames while idle
    io.IniSavingRate = 30.0f;
    if (char* pref = SDL_GetPrefPath("", options.app_name.c_str())) {
        parts.ini_path = (std::filesystem::path(pref) / "imgui.ini").string();
        SDL_free(pref);
        io.IniFilename = parts.ini_path.c_str();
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
    parts.window = SDL_CreateWindow(
        options.title.c_str(), x, y, w, h,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!parts.window) return ShellError{std::string("SDL_CreateWindow failed: ") + SDL_GetError()};
    SDL_Window* window = parts.window;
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
    parts.gl = SDL_GL_CreateContext(window);
    if (!parts.gl) return ShellError{std::string("SDL_GL_CreateContext failed: ") + SDL_GetError()};
    SDL_GL_MakeCurrent(window, parts.gl);
    SDL_GL_SetSwapInterval(1);
    ImGui_ImplSDL2_InitForOpenGL(window, parts.gl);
    ImGui_ImplOpenGL3_Init("#version 150");
    parts.backends = true;
    platform::start_window_platform();
    connect_text_fields_to_clipboard();
    // What shows in the moment between the window's appearing and its first picture.
    constexpr auto fill = [](int shift) {
        return static_cast<std::uint8_t>((palette::band_fill >> shift) & 0xFFu);
    };
    platform::set_window_fill(fill(IM_COL32_R_SHIFT), fill(IM_COL32_G_SHIFT),
                              fill(IM_COL32_B_SHIFT));
    setup_appearance(parts.appearance, parts.context);
    return std::nullopt;
}

// The frames, until the window is closed or the program is asked to quit.
void run_frames(SDL_Window* window, App& app, Appearance& appearance, LoadHold& hold_loads) {
    bool running = true;
    const std::uint32_t window_id = SDL_GetWindowID(window);
    auto handle = [&](const SDL_Event& event) {
        if (event.type == SDL_QUIT) running = false;
        if (event.type != SDL_WINDOWEVENT || event.window.windowID != window_id) return;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            remember_window(window);
    };
    FramePacer pacer;
    bool hidden = true;
    ShellEvents events(window_id);
    while (running) {
        SDL_Event event;
        for (;;) {
            platform::serve_pending_events();
            while (SDL_PollEvent(&event)) events.push(event);
            if (!events.empty()) break;
            // Nothing changes without input: sleep until input or the asked-for time,
            // while the clipboard is still served to other programs.
            const int timeout = pacer.wait_ms(FramePacer::Clock::now());
            if (timeout == 0) break;
            platform::wait_for_events(timeout);
        }
        const bool got = !events.empty();
        events.hand_to_toolkit(handle);
        if (!running) break;

        const auto start = FramePacer::Clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        start_backend_frame();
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
}

}  // namespace

std::optional<ShellError> run_shell(const WindowOptions& options, const AppCreator& create) {
    ShellParts parts;
    if (auto error = start_shell(parts, options)) return error;
    parts.hold_loads.emplace();
    parts.app.emplace(create());
    run_frames(parts.window, *parts.app, parts.appearance, *parts.hold_loads);

    remember_window(parts.window);
    ImGuiIO& io = ImGui::GetIO();
    if (io.IniFilename) ImGui::SaveIniSettingsToDisk(io.IniFilename);
    io.IniFilename = nullptr;  // saved: destroying the context must not write it again
    return std::nullopt;
}

}  // namespace mireldon

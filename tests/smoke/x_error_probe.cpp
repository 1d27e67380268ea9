// Under a real X server: X errors on the window's connection and on GTK's own end
// nothing, before and after the clipboard has been used (GTK swaps the process-wide
// error handler around its error traps). Prints "survived" and ends with 0.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    using namespace mireldon;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("no video");
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    if (!window) return fail("no window");
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl || SDL_GL_MakeCurrent(window, gl) != 0) return fail("no GL context");
    platform::start_window_platform();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return fail("not on X11");
    Display* sdl = info.info.x11.display;
    Display* gtk = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    auto provoke = [&] {
        // What SDL's own clipboard did with a large text: BadLength.
        std::vector<unsigned char> big(20u << 20, 'x');
        XChangeProperty(sdl, info.info.x11.window, XInternAtom(sdl, "PROBE", False), XA_STRING, 8,
                        PropModeReplace, big.data(), static_cast<int>(big.size()));
        XSync(sdl, False);
        XDestroyWindow(gtk, 0x1fffffe);  // no such window: BadWindow
        XSync(gtk, False);
    };
    provoke();
    const std::string text("a\0b", 3);
    if (!platform::set_clipboard_text(text)) return fail("clipboard not taken");
    platform::serve_pending_events();
    if (platform::clipboard_text() != text) return fail("clipboard text differs");
    provoke();
    std::puts("survived");
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

#include "main/shell_input.h"

#include <imgui.h>
#include <imgui_impl_sdl2.h>

#include "ui/toolkit_ext.h"

namespace mireldon {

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

void ShellEvents::hand_to_toolkit(const std::function<void(const SDL_Event&)>& also) {
    kinds_.clear();
    for (const SDL_Event& e : queued_) kinds_.push_back(queued_event_kind(e));
    const std::size_t now = events_for_frame(kinds_);
    for (std::size_t i = 0; i < now; ++i) {
        const SDL_Event event = queued_.front();
        queued_.pop_front();
        hand_one(event);
        if (also) also(event);
    }
}

void ShellEvents::hand_one(const SDL_Event& event) const {
    // The toolkit drops all input of a frame with a loss of focus in it, and SDL
    // reports such a loss late (around a dialog it comes with the next click, which
    // was then lost). SDL itself lets go of every key when the window loses the
    // keyboard, and what a dialog did meanwhile is taken up after it.
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                          event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED))
        return;
    // The toolkit takes a button where it last saw the pointer: the button's own place
    // goes in first, so the press or release acts where it happened.
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
        event.button.windowID == window_id_) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMouseSourceEvent(event.button.which == SDL_TOUCH_MOUSEID
                                   ? ImGuiMouseSource_TouchScreen
                                   : ImGuiMouseSource_Mouse);
        io.AddMousePosEvent(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void start_backend_frame(void (*backend_frame)()) {
    // While no button is down the backend reads the pointer from the global mouse state
    // in every frame, after the events. SDL's X11 driver reads that state again only
    // after raw device input, so a pointer moved by a warp (a remote-control or
    // shared-mouse tool) still reads the old place, which would win over the motion.
    toolkit::drop_mouse_positions_queued_by(backend_frame);
}

void start_backend_frame() { start_backend_frame(ImGui_ImplSDL2_NewFrame); }

}  // namespace mireldon

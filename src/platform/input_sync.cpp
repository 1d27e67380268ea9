#include "platform/input_sync.h"

#include <imgui_internal.h>

#include <cfloat>

namespace mireldon::platform {

void sync_input_after_block(const InputNow& now) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return;
    ImGuiIO& io = g->IO;
    io.ClearEventsQueue();
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
        if (!io.MouseDown[b] || (now.buttons & (1u << b))) continue;
        io.MouseDown[b] = false;
        io.MouseDownDuration[b] = io.MouseDownDurationPrev[b] = -1.0f;  // no release edge
        // The widget pressed before the call is not clicked by a release it never saw.
        if (g->ActiveId != 0 && g->ActiveIdSource == ImGuiInputSource_Mouse &&
            g->ActiveIdMouseButton == b)
            ImGui::ClearActiveID();
    }
    io.ClearInputKeys();  // keys held now were pressed for the dialog, not for the window
    io.AddKeyEvent(ImGuiMod_Ctrl, now.ctrl);
    io.AddKeyEvent(ImGuiMod_Shift, now.shift);
    io.AddKeyEvent(ImGuiMod_Alt, now.alt);
    io.AddKeyEvent(ImGuiMod_Super, now.super);
    ImVec2 p = now.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
    io.AddMousePosEvent(p.x, p.y);
}

}  // namespace mireldon::platform

// The program's colours, named once; every drawing function uses these names.
#pragma once
#include <imgui.h>

namespace mireldon::palette {

constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

constexpr ImU32 text_primary = rgb(28, 28, 30);
constexpr ImU32 text_secondary = rgb(142, 142, 147);
constexpr ImU32 band_fill = rgb(242, 242, 247);
constexpr ImU32 line_gray = rgb(209, 209, 214);
constexpr ImU32 accent_blue = rgb(0, 122, 255);
constexpr ImU32 pressed_blue = rgb(0, 86, 179);
constexpr ImU32 control_gray = rgb(229, 229, 234);
constexpr ImU32 faint_fill = rgb(250, 250, 252);
constexpr ImU32 danger_red = rgb(255, 59, 48);
constexpr ImU32 danger_fill = rgb(255, 235, 238);
constexpr ImU32 link_blue = rgb(26, 85, 138);
constexpr ImU32 search_hit_orange = rgb(230, 92, 0);
constexpr ImU32 toast_fill = rgb(0, 0, 0, 220);
constexpr ImU32 group_fill = rgb(255, 255, 255, 180);  // the toolbar's button groups
constexpr ImU32 window_clear = rgb(12, 12, 12, 180);   // what a frame starts from
constexpr ImU32 white = rgb(255, 255, 255);
constexpr ImU32 transparent = rgb(0, 0, 0, 0);
// Behind a modal window: black at a fifth, as the toolkit takes it.
constexpr ImVec4 modal_dim = ImVec4(0, 0, 0, 0.2f);

inline ImVec4 vec4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }
// The channels each as its byte divided by 255, as OpenGL takes a colour.
constexpr ImVec4 gl_channels(ImU32 c) {
    auto at = [c](int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; };
    return ImVec4(at(IM_COL32_R_SHIFT), at(IM_COL32_G_SHIFT), at(IM_COL32_B_SHIFT),
                  at(IM_COL32_A_SHIFT));
}

}  // namespace mireldon::palette

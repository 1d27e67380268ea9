// Fonts, visuals and the text styles derived from the base font size.
#pragma once
#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

namespace mireldon {

// One font file's bytes as read, and the face to take from it.
struct FontData {
    std::vector<char> bytes;
    int face_index = 0;
};

// The fonts to hand to the toolkit: named font data and two families, each an
// ordered list of names tried in turn for every character.
struct FontDefinitions {
    std::vector<std::pair<std::string, FontData>> font_data;  // in registration order
    std::vector<std::string> proportional;
    std::vector<std::string> monospace;
};

// The toolkit's own font, which both families start from.
inline constexpr const char* toolkit_default_font = "toolkit-default";

FontDefinitions default_font_definitions();

// Registers `data` as "ext-{counter}" (then counter + 1): the front of the proportional
// family when primary, else its end; always the end of the monospace family.
void add_font_file(int& counter, FontData data, FontDefinitions& fonts, bool primary);

// The five text sizes and the minimum height of interactive widgets.
struct TextStyles {
    float small = 11, body = 13, button = 13, heading = 17, monospace = 13;
    float interact_min_height = 34;
};

// Read by every widget that draws text in a named style.
const TextStyles& text_styles();
ImFont* proportional_font();
// The size to hand the toolkit where it takes a font size directly (draw lists, a font's
// own measurement) for text of `size` points em; PushFont sizes are scaled by the style.
float toolkit_font_size(float size);
ImFont* monospace_font();

// Once at start-up: fonts, palette, text styles from 13, pointer settings.
void setup_appearance(ImGuiContext* context);
// Derives text styles and spacing from `size`; does nothing before setup_appearance.
void apply_font_size(float size);
// The context kept by the first setup_appearance; null before it.
ImGuiContext* ui_context_handle();

// Reads font files of the platform's two lists into definitions (first readable
// CJK face as the primary font, then every readable fall-back).
FontDefinitions collect_system_fonts();

namespace detail {
// Headless tests create and destroy toolkit contexts; this forgets the kept one.
void forget_ui_context_for_tests();
}  // namespace detail

}  // namespace mireldon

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

// The font-list steps below are exported for the tests of how the lists are built.
FontDefinitions default_font_definitions();

// Registers `data` as "ext-{counter}" (then counter + 1): the front of the proportional
// family when primary, else its end; always the end of the monospace family.
void add_font_file(int& counter, FontData data, FontDefinitions& fonts, bool primary);

// The five text sizes and the minimum height of interactive widgets.
struct TextStyles {
    float small = 11, body = 13, button = 13, heading = 17, monospace = 13;
    float interact_min_height = 34;
};

// The program's look in one toolkit context: its fonts (and the font data the atlas
// borrows), the text styles and the factor from an em size to the toolkit's font size.
struct Appearance {
    ImGuiContext* context = nullptr;  // the context styled; null before setup_appearance
    TextStyles text;
    ImFont* proportional = nullptr;
    ImFont* monospace = nullptr;
    // The toolkit sizes a font by its ascender-to-descender height; a size here is the em.
    float em_to_toolkit = 1.0f;
    FontDefinitions fonts;  // the atlas only borrows the bytes

    Appearance() = default;
    Appearance(const Appearance&) = delete;
    Appearance& operator=(const Appearance&) = delete;
};

// The proportional font; the toolkit's current font before setup_appearance.
ImFont* proportional_font(const Appearance& appearance);
// The size to hand the toolkit where it takes a font size directly (draw lists, a font's
// own measurement) for text of `size` points em; PushFont sizes are scaled by the style.
float toolkit_font_size(const Appearance& appearance, float size);

// Once at start-up: fonts, palette, text styles from 13, pointer settings of `context`.
void setup_appearance(Appearance& appearance, ImGuiContext* context);
// Derives text styles and spacing from `size`; does nothing before setup_appearance.
void apply_font_size(Appearance& appearance, float size);

// Reads font files of the platform's two lists into definitions (first readable
// CJK face as the primary font, then every readable fall-back).
FontDefinitions collect_system_fonts();

}  // namespace mireldon

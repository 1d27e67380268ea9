// The shared buttons and the link to the maker's web site.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace mireldon {

enum class ButtonKind : std::uint8_t { Primary = 0, Secondary = 1, Danger = 2, Plain = 3 };

struct Response {
    bool clicked = false;
    bool hovered = false;
    ImVec2 min, max;
};

// Button labels are drawn at the base size, but never smaller than this.
constexpr float min_label_size = 12.0f;

// The horizontal padding inside a styled button for a base size.
float styled_button_padding(float size);
// The width a styled_button with `text` takes at base size `size`.
float styled_button_width(std::string_view text, float size);
// The height of a styled or soft button for a base size.
float button_height(float size);

Response styled_button(std::string_view text, ButtonKind kind, float size);
// The grey button that spans the whole available width, with the style's padding.
Response soft_button(std::string_view text, float size);

// The maker's site address and its host name (the link's label), build settings.
std::string_view maker_site_url();
std::string_view maker_site_host();
// A link showing `label` at `size` in `color`, underlined; a click opens the maker's site.
Response maker_site_link(std::string_view label, float size, ImU32 color);

}  // namespace mireldon

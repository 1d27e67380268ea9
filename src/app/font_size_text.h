// Reading the font-size field's text as a number.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace mireldon {

// The font sizes the interface offers.
constexpr int smallest_font_size = 12;
constexpr int largest_font_size = 24;

// A decimal 32-bit float as a standard float parser reads it ("13.5", "+5", ".5", "1e10",
// "inf", "nan" in any case); nullopt for anything else ("0x10", "1,5", "").
std::optional<float> parse_float(std::string_view text);

// The size the text asks for: trimmed, parsed, NaN or unreadable → `current`, clamped 12..24.
float font_size_from_text(std::string_view text, float current);

// A size as the field shows it: its whole part, truncated toward zero ("13" for 13.5).
std::string whole_size_text(float size);

// The size one step of `d` (−1 or +1) from the text gives: the text's whole part (unreadable
// → `current`, NaN → 0, beyond the 32-bit range → its ends) plus d, clamped to 12..24.
int stepped_font_size(std::string_view text, float current, int d);

}  // namespace mireldon

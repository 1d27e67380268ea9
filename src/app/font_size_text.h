// Reading the font-size field's text as a number.
#pragma once
#include <optional>
#include <string_view>

namespace mireldon {

// A decimal 32-bit float as a standard float parser reads it ("13.5", "+5", ".5", "1e10",
// "inf", "nan" in any case); nullopt for anything else ("0x10", "1,5", "").
std::optional<float> parse_float(std::string_view text);

// The size the text asks for: trimmed, parsed, NaN or unreadable → `current`, clamped 12..24.
float font_size_from_text(std::string_view text, float current);

}  // namespace mireldon

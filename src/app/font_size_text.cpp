/*
 * Turns the font-size field's text into a size: parse_float reads strict decimal text, and both
 * callers trim it first and clamp the result to 12..24. font_size_from_text keeps a fractional
 * float; stepped_font_size works on the whole part as an integer.
 */
#include "app/font_size_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/text_space.h"

namespace mireldon {

// The sign is taken off here because from_chars rejects a leading '+'; the negation is applied to
// the parsed value at the end.
std::optional<float> parse_float(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // One sign at most; no hexadecimal and no "nan(...)" payloads.
    if (s.empty() || s[0] == '+' || s[0] == '-' || s.find_first_of("(xX") != std::string_view::npos)
        return std::nullopt;
    float value = 0.0f;
    auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Trailing text such as "13px" makes the whole input unreadable.
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as a float parser rounds.
        value = static_cast<float>(std::strtod(std::string(s).c_str(), nullptr));
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

float font_size_from_text(std::string_view text, float current) {
    std::optional<float> v = parse_float(trim(text));
    // NaN falls back to `current`, because std::clamp would return NaN unchanged.
    float size = v && !std::isnan(*v) ? *v : current;
    return std::clamp(size, static_cast<float>(smallest_font_size),
                      static_cast<float>(largest_font_size));
}

std::string whole_size_text(float size) {
    return std::to_string(static_cast<long long>(std::trunc(size)));
}

int stepped_font_size(std::string_view text, float current, int d) {
    std::optional<float> v = parse_float(trim(text));
    const float value = v ? *v : current;
    // 2^31 as a float: the first value beyond the range on either side.
    constexpr float limit = 2147483648.0f;
    // The sum is kept in 64 bits so that INT32_MAX + d cannot overflow. For example, "1e12"
    // becomes INT32_MAX, and adding 1 is then clamped to 24.
    std::int64_t n = 0;
    if (std::isnan(value))
        n = 0;
    else if (value >= limit)
        n = INT32_MAX;
    else if (value <= -limit)
        n = INT32_MIN;
    else
        n = static_cast<std::int64_t>(std::trunc(value));
    return static_cast<int>(std::clamp<std::int64_t>(n + d, smallest_font_size, largest_font_size));
}

}  // namespace mireldon

// Reading code points out of UTF-8 text, forwards and backwards, and writing them.
// Ill-formed bytes are reported one at a time so that callers can pass them through.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace mireldon {

inline constexpr char32_t ill_formed = 0xFFFFFFFF;

struct CodePointAt {
    char32_t cp;       // ill_formed for a byte that does not start a well-formed sequence
    std::size_t size;  // bytes taken: 1 for an ill-formed byte
};

// The code point that starts at byte i (i < s.size()).
inline CodePointAt decode_utf8(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return {b, 1};
    const std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return (byte(i + k) & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) {
        if (left >= 2 && cont(1)) return {char32_t((b & 0x1F) << 6 | (byte(i + 1) & 0x3F)), 2};
    } else if (b >= 0xE0 && b <= 0xEF) {
        if (left >= 3 && cont(1) && cont(2)) {
            const unsigned char b1 = byte(i + 1);
            // Overlong forms and surrogates are not well-formed.
            if (!(b == 0xE0 && b1 < 0xA0) && !(b == 0xED && b1 >= 0xA0))
                return {char32_t((b & 0x0F) << 12 | (b1 & 0x3F) << 6 | (byte(i + 2) & 0x3F)), 3};
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (left >= 4 && cont(1) && cont(2) && cont(3)) {
            const unsigned char b1 = byte(i + 1);
            if (!(b == 0xF0 && b1 < 0x90) && !(b == 0xF4 && b1 >= 0x90))
                return {char32_t((b & 0x07) << 18 | (b1 & 0x3F) << 12 | (byte(i + 2) & 0x3F) << 6 |
                                 (byte(i + 3) & 0x3F)),
                        4};
        }
    }
    return {ill_formed, 1};
}

// The code point that ends just before byte `end` (0 < end <= s.size()).
inline CodePointAt decode_utf8_before(std::string_view s, std::size_t end) {
    for (std::size_t n = 1; n <= 4 && n <= end; ++n) {
        const unsigned char b = static_cast<unsigned char>(s[end - n]);
        if ((b & 0xC0) != 0x80) {
            const CodePointAt c = decode_utf8(s, end - n);
            if (c.cp != ill_formed && c.size == n) return c;
            break;
        }
    }
    return {ill_formed, 1};
}

inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string utf8_of(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

}  // namespace mireldon

// The window icon: the largest image of the ICO built into the program, as RGBA.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mireldon {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes a pixel, rows top to bottom
};

// The largest image of an ICO file (PNG-compressed or 32-bit BMP entries); nullopt
// when the data cannot be decoded.
std::optional<RgbaImage> decode_ico_largest(std::span<const std::uint8_t> ico);
std::span<const std::uint8_t> builtin_icon();

}  // namespace mireldon

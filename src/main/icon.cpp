/*
 * Decodes an ICO held in memory into top-to-bottom RGBA pixels. decode_ico_largest checks the
 * header, picks the directory entry with the largest side and checks that its data lies inside the
 * buffer. It then passes those bytes to stb_image if they start with the PNG signature, or else to
 * the 32-bit BMP decoder. builtin_icon gives the ICO bytes linked into the program.
 */
#include "main/icon.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

extern const unsigned char mireldon_icon_ico[];
extern const std::size_t mireldon_icon_ico_size;

namespace mireldon {

namespace {

// Reads `bytes` bytes as little-endian, so 0x10,0x00 gives 16; callers check the range first.
std::uint32_t le(std::span<const std::uint8_t> d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
    return v;
}

std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!px) return std::nullopt;
    RgbaImage img{w, h, std::vector<std::uint8_t>(px, px + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(px);
    return img;
}

// A 32-bit BMP entry: BGRA rows bottom to top, followed by the AND mask.
std::optional<RgbaImage> decode_bmp32(std::span<const std::uint8_t> d) {
    if (d.size() < 40) return std::nullopt;
    std::uint32_t header = le(d, 0, 4);
    auto w = static_cast<std::int32_t>(le(d, 4, 4));
    auto h2 = static_cast<std::int32_t>(le(d, 8, 4));
    std::uint32_t bpp = le(d, 14, 2);
    std::uint32_t compression = le(d, 16, 4);
    // An ICO's BMP height counts the colour rows plus the AND mask, so 64 means 32 rows.
    int h = h2 / 2;
    if (bpp != 32 || compression != 0 || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return std::nullopt;
    // Pixels start right after the header, whose size is its first field.
    std::size_t need = header + static_cast<std::size_t>(w) * h * 4;
    if (d.size() < need) return std::nullopt;
    RgbaImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        // Source rows run bottom to top, so output row 0 reads the last stored row.
        const std::uint8_t* src = d.data() + header + static_cast<std::size_t>(h - 1 - y) * w * 4;
        std::uint8_t* dst = img.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            dst[4 * x + 0] = src[4 * x + 2];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 0];
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }
    return img;
}

}  // namespace

std::optional<RgbaImage> decode_ico_largest(std::span<const std::uint8_t> d) {
    if (d.size() < 6 || le(d, 0, 2) != 0 || le(d, 2, 2) != 1) return std::nullopt;
    std::size_t count = le(d, 4, 2);
    // Each entry is 16 bytes after the 6-byte header, so 3 entries need 54 bytes.
    if (d.size() < 6 + 16 * count) return std::nullopt;
    std::optional<std::size_t> best;
    int best_side = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t e = 6 + 16 * i;
        int side = d[e] == 0 ? 256 : d[e];  // 0 stands for 256
        // Strict comparison keeps the first of equally large entries.
        if (side > best_side) {
            best_side = side;
            best = e;
        }
    }
    // A count of zero leaves no entry.
    if (!best) return std::nullopt;
    std::size_t size = le(d, *best + 8, 4);
    std::size_t offset = le(d, *best + 12, 4);
    // Checking size against the remainder avoids overflowing offset plus size.
    if (offset > d.size() || size > d.size() - offset) return std::nullopt;
    auto data = d.subspan(offset, size);
    static const std::uint8_t png_magic[] = {0x89, 'P', 'N', 'G'};
    if (size >= 4 && std::memcmp(data.data(), png_magic, 4) == 0) return decode_png(data);
    return decode_bmp32(data);
}

std::span<const std::uint8_t> builtin_icon() { return {mireldon_icon_ico, mireldon_icon_ico_size}; }

}  // namespace mireldon

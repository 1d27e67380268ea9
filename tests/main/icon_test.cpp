// The window icon's reader: the largest image of an ICO, from a PNG or a 32-bit BMP
// entry, and no image (never a crash) from damaged data. The ICO files are built here.
#include "main/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mireldon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `bytes` bytes of v, least significant first.
void put_le(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes all four bytes of v, most significant first, as PNG needs.
void put_be(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Pixels as RGBA, rows top to bottom, each pixel telling its place.
Bytes pattern(int width, int height) {
    Bytes px;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::uint8_t v :
                 {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(50 + y),
                  std::uint8_t{200}, static_cast<std::uint8_t>(255 - x - y)})
                px.push_back(v);
    // Pixel (1, 2), for example, is 11, 52, 200, 252. Values wrap modulo 256 on large patterns.
    return px;
}

struct BmpFields {
    std::uint32_t header = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // of the image; the file holds twice it (image and mask)
    std::uint32_t bits = 32;
    std::uint32_t compression = 0;
};

// A BMP entry: the header (padded to its stated size when that is small), BGRA rows bottom
// to top, the AND mask.
Bytes bmp(const BmpFields& f, const Bytes& rgba) {
    Bytes out;
    put_le(out, f.header, 4);
    put_le(out, static_cast<std::uint32_t>(f.width), 4);
    // The stated height is doubled because the image and its mask share the height field.
    put_le(out, static_cast<std::uint32_t>(2 * f.height), 4);
    put_le(out, 1, 2);
    put_le(out, f.bits, 2);
    put_le(out, f.compression, 4);
    // A stated size above 256 is not padded, so a header of 4000 or the largest value claims more
    // bytes than the entry holds.
    out.resize(f.header <= 256 ? std::max<std::size_t>(40, f.header) : 40, 0);
    for (std::int32_t y = f.height - 1; y >= 0; --y)
        for (std::int32_t x = 0; x < f.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * f.width + x) * 4;
            // Channels go out in the order 2, 1, 0, 3, turning RGBA into BGRA.
            for (std::size_t c : {2, 1, 0, 3}) out.push_back(rgba[at + c]);
        }
    // One mask bit per pixel, with each row padded to 32 bits. A width of 2 gives 4 bytes per row,
    // so bmp_of(2, 2) is 40 + 16 + 8 = 64 bytes.
    const std::size_t mask_row = (static_cast<std::size_t>(std::max(0, f.width)) + 31) / 32 * 4;
    out.resize(out.size() + mask_row * static_cast<std::size_t>(std::max(0, f.height)), 0);
    return out;
}

Bytes bmp_of(int width, int height) { return bmp({40, width, height}, pattern(width, height)); }

std::uint32_t crc32(const Bytes& data, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is folded in
        // only then, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the chunk type and data but not the length.
    put_be(out, crc32(out, from));
}

// An RGBA PNG whose image data is one stored (uncompressed) deflate block.
Bytes png_of(int width, int height) {
    const Bytes rgba = pattern(width, height);
    // Each row: its filter byte (0, none), then its pixels.
    const std::size_t stride = static_cast<std::size_t>(std::max(0, width)) * 4;
    // The zero fill already sets each row's filter byte, so the loop only copies the pixels after
    // it. A 2x3 image gives 3 rows of 9 bytes.
    Bytes raw(static_cast<std::size_t>(std::max(0, height)) * (stride + 1), 0);
    for (std::size_t y = 0; y * (stride + 1) < raw.size(); ++y)
        std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    raw.begin() + static_cast<std::ptrdiff_t>(y * (stride + 1) + 1));
    Bytes z = {0x78, 0x01, 0x01};
    // The stored block's length and its ones' complement are 16 bits each, so this builder suits
    // only images whose raw data fits in 65535 bytes.
    put_le(z, static_cast<std::uint32_t>(raw.size()), 2);
    put_le(z, static_cast<std::uint32_t>(~raw.size() & 0xFFFF), 2);
    z.insert(z.end(), raw.begin(), raw.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // The Adler-32 of the raw data closes the zlib stream, big-endian, with b in the high half.
    put_be(z, b << 16 | a);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put_be(ihdr, static_cast<std::uint32_t>(width));
    put_be(ihdr, static_cast<std::uint32_t>(height));
    for (std::uint8_t v : {8, 6, 0, 0, 0}) ihdr.push_back(v);  // 8 bits, RGBA
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
    return out;
}

struct Entry {
    Entry(int side, Bytes data, std::optional<std::uint32_t> size = {},
          std::optional<std::uint32_t> offset = {})
        : side(side), data(std::move(data)), size(size), offset(offset) {}
    int side;  // the directory's width byte: 0 stands for 256
    Bytes data;
    std::optional<std::uint32_t> size, offset;  // instead of the true ones
};

Bytes ico(const std::vector<Entry>& entries, std::uint32_t reserved = 0, std::uint32_t type = 1) {
    Bytes out;
    put_le(out, reserved, 2);
    put_le(out, type, 2);
    put_le(out, static_cast<std::uint32_t>(entries.size()), 2);
    // The first image starts right after the 6-byte header and the 16-byte directory entries. Each
    // next image follows the previous one's true bytes, even when a false size is written.
    std::uint32_t at = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        out.push_back(static_cast<std::uint8_t>(e.side));
        out.push_back(static_cast<std::uint8_t>(e.side));
        // Two zero bytes, then planes 1 and 32 bits per pixel, fill the entry between the side
        // bytes and the size.
        put_le(out, 0, 2);
        put_le(out, 1, 2);
        put_le(out, 32, 2);
        put_le(out, e.size.value_or(static_cast<std::uint32_t>(e.data.size())), 4);
        put_le(out, e.offset.value_or(at), 4);
        at += static_cast<std::uint32_t>(e.data.size());
    }
    for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// The four bytes at `at` set to v.
Bytes with_le(Bytes b, std::size_t at, std::uint32_t v) {
    // Used with offset 8, this overwrites a BMP's height field.
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

TEST(Icon, TheBuiltInIconGivesItsLargestImage) {
    const std::optional<RgbaImage> image = decode_ico_largest(builtin_icon());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    ASSERT_EQ(image->pixels.size(), std::size_t{256} * 256 * 4);
    bool drawn = false;  // some pixel is not transparent
    // Only the alpha bytes, every fourth from index 3, are read.
    for (std::size_t i = 3; i < image->pixels.size() && !drawn; i += 4)
        drawn = image->pixels[i] != 0;
    EXPECT_TRUE(drawn);
}

TEST(Icon, TheLargestEntryIsDecodedAsRgbaTopToBottom) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"one BMP", {{3, bmp_of(3, 2)}}, 3, 2},
        {"one PNG", {{2, png_of(2, 3)}}, 2, 3},
        {"the larger BMP listed second", {{1, bmp_of(1, 1)}, {4, bmp_of(4, 3)}}, 4, 3},
        {"the larger listed first", {{5, bmp_of(5, 2)}, {2, bmp_of(2, 2)}}, 5, 2},
        {"a side of 0 is 256, larger than 255", {{255, bmp_of(1, 1)}, {0, png_of(3, 1)}}, 3, 1},
        {"of equal sides the first", {{2, bmp_of(2, 1)}, {2, bmp_of(1, 2)}}, 2, 1},
        {"a BMP with a longer header", {{2, bmp({44, 2, 2}, pattern(2, 2))}}, 2, 2},
    };
    for (const Case& c : cases) {
        const Bytes file = ico(c.entries);
        const std::optional<RgbaImage> image = decode_ico_largest(file);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        EXPECT_EQ(image->pixels, pattern(c.width, c.height)) << c.name;
    }
}

TEST(Icon, DamagedDataGivesNoImage) {
    const Bytes good_bmp = bmp_of(2, 2);
    const Bytes good_png = png_of(2, 2);
    const Bytes one_bmp = ico({{2, good_bmp}});
    // one_bmp is 6 + 16 + 64 = 86 bytes, so end points just past its image.
    const std::uint32_t end = static_cast<std::uint32_t>(one_bmp.size());
    const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    Bytes png_garbage = {0x89, 'P', 'N', 'G'};
    png_garbage.resize(64, 0x5A);
    struct Case {
        const char* name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"a header cut short", cut(one_bmp, 5)},
        {"reserved bytes set", ico({{2, good_bmp}}, 1)},
        {"a cursor file", ico({{2, good_bmp}}, 0, 2)},
        {"no images", ico({})},
        {"a directory cut short", cut(one_bmp, 6 + 15)},
        {"a directory of more entries than the file holds",
         cut(ico({{2, good_bmp}, {2, good_bmp}}), 6 + 16 + 8)},
        {"an entry that starts past the end", ico({{2, good_bmp, {}, end + 1}})},
        {"an entry that ends past the end", ico({{2, good_bmp, end, {}}})},
        {"an entry's offset and size overflowing", ico({{2, good_bmp, largest, 6 + 16}})},
        {"an entry at the largest offset", ico({{2, good_bmp, 4, largest}})},
        {"an entry of no bytes", ico({{2, {}}})},
        {"the file cut inside the image", cut(one_bmp, one_bmp.size() - 40)},
        {"a BMP's pixels cut short", ico({{2, cut(good_bmp, 40 + 8)}})},
        {"a PNG signature and garbage", ico({{2, png_garbage}})},
        {"a PNG cut in half", ico({{2, cut(good_png, good_png.size() / 2)}})},
        {"a PNG of its signature only", ico({{2, cut(good_png, 8)}})},
        {"a BMP header cut short", ico({{2, cut(good_bmp, 39)}})},
        {"a 24-bit BMP", ico({{2, bmp({40, 2, 2, 24}, pattern(2, 2))}})},
        {"a compressed BMP", ico({{2, bmp({40, 2, 2, 32, 3}, pattern(2, 2))}})},
        {"a BMP of no width", ico({{2, bmp({40, 0, 2}, {})}})},
        {"a BMP of negative width", ico({{2, bmp({40, -2, 2}, {})}})},
        {"a BMP of negative height", ico({{2, bmp({40, 2, -2}, {})}})},
        {"a BMP wider than 4096", ico({{2, bmp({40, 5000, 1}, pattern(5000, 1))}})},
        {"a BMP taller than 4096", ico({{2, bmp({40, 1, 5000}, pattern(1, 5000))}})},
        {"a BMP of image and mask one row high", ico({{2, with_le(good_bmp, 8, 1)}})},
        {"a BMP whose header size lies past its pixels",
         ico({{2, bmp({4000, 2, 2}, pattern(2, 2))}})},
        {"a BMP whose header size is the largest", ico({{2, bmp({largest, 2, 2}, pattern(2, 2))}})},
    };
    // Every case must return no image rather than throw or read out of bounds.
    for (const Case& c : cases) EXPECT_FALSE(decode_ico_largest(c.file).has_value()) << c.name;
}

}  // namespace
}  // namespace mireldon

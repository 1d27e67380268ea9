#include "csv_io/shift_jis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "csv_io/decode_chunks.h"

namespace mireldon {
namespace {

std::string hex_bytes(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The browsers' reference decodings: bytes, then the UTF-8 text or nullopt for malformed.
struct DecodeEntry {
    std::string hex;
    std::string bytes;
    std::optional<std::string> text;
};

std::vector<DecodeEntry> load_decode_table() {
    std::ifstream in(MIRELDON_TEST_DATA "/whatwg-shift_jis-decode.txt");
    std::vector<DecodeEntry> entries;
    std::string hex, result;
    while (in >> hex >> result) {
        DecodeEntry e{hex, hex_bytes(hex), std::nullopt};
        if (result != "ERR") {
            std::string text;
            std::stringstream points(result);
            for (std::string cp; std::getline(points, cp, '+');)
                text += utf8(static_cast<char32_t>(std::stoul(cp, nullptr, 16)));
            e.text = text;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// The browsers' reference encodings: every encodable scalar value and its bytes.
std::map<char32_t, std::string> load_encode_table() {
    std::ifstream in(MIRELDON_TEST_DATA "/whatwg-shift_jis-encode.txt");
    std::map<char32_t, std::string> entries;
    std::string cp, hex;
    while (in >> cp >> hex)
        entries[static_cast<char32_t>(std::stoul(cp, nullptr, 16))] = hex_bytes(hex);
    return entries;
}

std::optional<std::string> decode(std::string_view bytes) {
    static BigBuffer out;  // one mapping for the thousands of short cases
    out.resize(0);
    if (!shift_jis_decode(bytes, out)) return std::nullopt;
    return std::string(out.view());
}

std::string show(const std::optional<std::string>& text) {
    if (!text) return "ERR";
    std::string hex;
    char b[4];
    for (unsigned char c : *text) {
        std::snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    return hex;
}

TEST(ShiftJisDecode, EveryReferenceSequenceAlone) {
    std::vector<DecodeEntry> entries = load_decode_table();
    ASSERT_EQ(entries.size(), 11536u);
    std::vector<std::string> wrong;
    for (const DecodeEntry& e : entries) {
        std::optional<std::string> got = decode(e.bytes);
        if (got != e.text) wrong.push_back(e.hex + ": want " + show(e.text) + ", got " + show(got));
    }
    EXPECT_EQ(wrong.size(), 0u);
    for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) ADD_FAILURE() << wrong[i];
}

// Every valid sequence in one stream, between ASCII runs of every length up to 17, so that
// characters fall on every position of the eight-byte ASCII path.
TEST(ShiftJisDecode, EveryValidSequenceInOneStream) {
    std::string bytes, want;
    int run = 0;
    for (const DecodeEntry& e : load_decode_table()) {
        if (!e.text) continue;
        std::string ascii(static_cast<std::size_t>(run), 'a' + static_cast<char>(run));
        run = (run + 1) % 18;
        bytes += ascii + e.bytes;
        want += ascii + *e.text;
    }
    std::optional<std::string> got = decode(bytes);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got == want);  // not EXPECT_EQ: the texts are long
}

TEST(ShiftJisDecode, MalformedInsideText) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lone lead at the end after a long ASCII run", "abcdefghijklmnop\x83"},
        {"lead followed by an ASCII byte that cannot trail", "abc\x83\x20xyz"},
        {"lead followed by 7F", "abc\x83\x7Fxyz"},
        {"lead followed by FD", "abc\x83\xFDxyz"},
        {"pair outside the index", "abcdefghij\x85\x40xyz"},
        {"A0 between ASCII runs", "abcdefghij\xA0klmnopqrst"},
        {"FF at a word's last byte", "abcdefg\xFFhijklmnop"},
        {"error after good characters", "\x83\x5C\xB1\x80\x83\x5C\xA0"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), std::nullopt) << c.name;
}

TEST(ShiftJisDecode, AppendsToWhatTheBufferHolds) {
    BigBuffer out;
    out.append("x=");
    ASSERT_TRUE(shift_jis_decode("\x83\x5C\xB1", out));
    EXPECT_EQ(out.view(), "x=ソｱ");
    ASSERT_TRUE(shift_jis_decode("", out));
    EXPECT_EQ(out.view(), "x=ソｱ");
}

// A pair split by the first release step, and the input's pages given back as it goes.
TEST(ShiftJisDecode, FreeingTheInputGivesTheSameTextThread) {
    const std::string unit = "<p>\x8F\xA4\x95\x69\x83\x5C</p>,\xB1\xB2\x80\n";
    BigBuffer input;
    while (input.size() + unit.size() < decode_chunk - 1) input.append(unit);
    while (input.size() < decode_chunk - 1) input.push_back('x');
    input.append("\x83\x5C");
    while (input.size() < (std::size_t{20} << 20)) input.append(unit);
    BigBuffer want;
    ASSERT_TRUE(shift_jis_decode(input.view(), want));

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        BigBuffer copy;
        copy.append(input.view());
        BigBuffer got;
        ASSERT_TRUE(shift_jis_decode(copy.view(), got, &copy, {threads, 0}));
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got.view() == want.view());
        EXPECT_EQ(copy.data()[0], '\0') << "the first pages were not given back";
        EXPECT_EQ(copy.data()[copy.size() - (std::size_t{4} << 20)], '\0')
            << "the last pages were not given back";
    }
}

// What a decoding left in a buffer that held "x=": the text up to the first malformed byte
// when it failed.
struct Decoded {
    bool ok;
    std::string text;
    bool operator==(const Decoded&) const = default;
};

Decoded decode_with(std::string_view bytes, const Parallelism& parallel) {
    BigBuffer out;
    out.append("x=");
    const bool ok = shift_jis_decode(bytes, out, nullptr, parallel);
    return {ok, std::string(out.view())};
}

std::ostream& operator<<(std::ostream& os, const Decoded& d) {
    return os << (d.ok ? "ok " : "failed ") << ::testing::PrintToString(d.text);
}

// Pieces end after line feeds: characters and malformed bytes on both sides of them.
TEST(ShiftJisDecode, InPiecesEveryChunkSizeGivesTheOnePassResultThread) {
    const std::string long_line = "<p>" + std::string(40, 'z') + "\x83\x5C\xB1\x80" +
                                  std::string(13, 'y') + "\x8F\xA4\x95\x69</p>";
    const struct {
        const char* name;
        std::string bytes;
        Decoded want;
    } cases[] = {
        {"pairs on both sides of line feeds",
         "\x83\x5C\n\x8F\xA4\x95\x69\n\x83\x5C",
         {true, "x=ソ\n商品\nソ"}},
        {"katakana and 80 at piece starts and ends",
         "\xB1\n\x80\n\xDF\xA1\n",
         {true, "x=ｱ\n\u0080\nﾟ｡\n"}},
        {"only line feeds", "\n\n\n\n", {true, "x=\n\n\n\n"}},
        {"no line feed",
         long_line,
         {true, "x=<p>" + std::string(40, 'z') + "ソｱ\u0080" + std::string(13, 'y') + "商品</p>"}},
        {"lines longer than a piece",
         long_line + "\r\n" + long_line + "\n\x83\x5C\n" + long_line,
         {true, "x=<p>" + std::string(40, 'z') + "ソｱ\u0080" + std::string(13, 'y') +
                    "商品</p>\r\n<p>" + std::string(40, 'z') + "ソｱ\u0080" + std::string(13, 'y') +
                    "商品</p>\nソ\n<p>" + std::string(40, 'z') + "ソｱ\u0080" +
                    std::string(13, 'y') + "商品</p>"}},
        {"a lead byte before a line feed", "ab\n\x83\ncd\n", {false, "x=ab\n"}},
        {"a lead byte at the very end", "ab\ncd\n\x83", {false, "x=ab\ncd\n"}},
        {"a lead byte alone", "\x83", {false, "x="}},
        {"malformed first byte of a piece",
         "ab\n\xA0"
         "cd\nef\n",
         {false, "x=ab\n"}},
        {"malformed byte before a line feed", "ab\ncd\xFF\nef\n", {false, "x=ab\ncd"}},
        {"a pair outside the index after a line feed", "ab\n\x85\x40\n", {false, "x=ab\n"}},
        {"malformed bytes in two pieces: the first counts",
         "ab\n\x83\x5C\xA0x\ncd\n\xFF\n" + long_line + "\xFD\n",
         {false, "x=ab\nソ"}},
        {"malformed in the last piece after good ones",
         "ab\ncd\nef\n\x83\x5C\x83\x7F",
         {false, "x=ab\ncd\nef\nソ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(decode_with(c.bytes, {1, 0}), c.want);
        for (unsigned threads : {2u, 3u, 8u}) {
            for (std::size_t chunk = 1; chunk <= c.bytes.size() + 1; ++chunk) {
                ASSERT_EQ(decode_with(c.bytes, {threads, chunk}), c.want)
                    << threads << " threads, chunk " << chunk;
            }
        }
    }
}

// Many pieces on many threads: every valid sequence in lines of a few characters, whole
// and with one malformed byte put in at several places.
TEST(ShiftJisDecode, InPiecesALongStreamGivesTheOnePassResultThread) {
    std::string bytes;
    int n = 0;
    for (const DecodeEntry& e : load_decode_table()) {
        if (!e.text) continue;
        bytes += e.bytes;
        if (++n % 7 == 0) bytes += (n % 3 == 0 ? "\r\n" : n % 5 == 0 ? "\n\n" : "\n");
        if (n % 11 == 0) bytes += std::string(static_cast<std::size_t>(n % 40), 'a');
    }
    std::vector<std::string> inputs{bytes};
    for (std::size_t at : {std::size_t{0}, bytes.size() / 3, bytes.find('\n', bytes.size() / 2) + 1,
                           bytes.size() - 1}) {
        std::string bad = bytes;
        bad.insert(at, "\xA0");
        inputs.push_back(bad);
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE("input " + std::to_string(k));
        const Decoded one = decode_with(inputs[k], {1, 0});
        EXPECT_EQ(one.ok, k == 0);
        for (std::size_t chunk : {1, 2, 3, 5, 16, 100, 4096, 65536}) {
            for (unsigned threads : {2u, 8u}) {
                const Decoded many = decode_with(inputs[k], {threads, chunk});
                EXPECT_EQ(many.ok, one.ok) << threads << " threads, chunk " << chunk;
                EXPECT_TRUE(many.text == one.text) << threads << " threads, chunk " << chunk;
            }
        }
    }
}

// The characters the encoder writes although the browsers' encoder has no bytes for them,
// and the characters those bytes read back as.
const struct {
    char32_t c;
    std::string bytes;
    char32_t read_back;
} kWindowsForms[] = {
    {0x301C, "\x81\x60", 0xFF5E}, {0x2014, "\x81\x5C", 0x2015}, {0x2016, "\x81\x61", 0x2225},
    {0x00A2, "\x81\x91", 0xFFE0}, {0x00A3, "\x81\x92", 0xFFE1}, {0x00AC, "\x81\xCA", 0xFFE2},
};

TEST(ShiftJisEncode, EveryScalarValueAsTheReference) {
    std::map<char32_t, std::string> table = load_encode_table();
    ASSERT_EQ(table.size(), 7521u);
    for (const auto& w : kWindowsForms) {
        ASSERT_EQ(table.count(w.c), 0u);
        table[w.c] = w.bytes;
    }
    std::vector<std::string> wrong;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        unsigned char out[2] = {0, 0};
        int n = shift_jis_encode(c, out);
        std::string got(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
        auto it = table.find(c);
        std::string want = it == table.end() ? "" : it->second;
        if (got != want) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "U+%04X: want %s, got %s", static_cast<unsigned>(c),
                          show(want).c_str(), show(got).c_str());
            wrong.push_back(buf);
        }
    }
    EXPECT_EQ(wrong.size(), 0u);
    for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) ADD_FAILURE() << wrong[i];
}

// The values where the browsers and the code page part ways, and common unmappable ones.
TEST(ShiftJisEncode, BrowserChoicesAndUnmappableValues) {
    const struct {
        char32_t c;
        std::string bytes;  // empty: unmappable
    } cases[] = {
        {0x001A, "\x1A"},     {0x001C, "\x1C"}, {0x007F, "\x7F"},     {0x0080, "\x80"},
        {0x005C, "\x5C"},     {0x00A5, "\x5C"}, {0x203E, "\x7E"},     {0x2212, "\x81\x7C"},
        {0xFF0D, "\x81\x7C"}, {0xFF61, "\xA1"}, {0x30BD, "\x83\x5C"}, {0x2252, "\x81\xE0"},
        {0x2170, "\xFA\x40"},  // small roman numeral one: the IBM row, not the NEC copy
        {0xE000, ""},         {0xE757, ""},     {0xF86F, ""},         {0x1F600, ""},
        {0x20BB7, ""},        {0xFFFD, ""},     {0x00A6, ""},         {0x2226, ""},
    };
    for (const auto& c : cases) {
        unsigned char out[2] = {0, 0};
        int n = shift_jis_encode(c.c, out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n)),
                  c.bytes)
            << std::hex << "U+" << static_cast<unsigned>(c.c);
    }
}

TEST(ShiftJisEncode, WindowsFormsOfSixCharactersBothWays) {
    for (const auto& w : kWindowsForms) {
        unsigned char out[2] = {0, 0};
        ASSERT_EQ(shift_jis_encode(w.c, out), 2) << std::hex << "U+" << static_cast<unsigned>(w.c);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 2), w.bytes);
        EXPECT_EQ(decode(w.bytes), utf8(w.read_back));
        // The look-alike keeps the same bytes, so saving again changes nothing.
        unsigned char again[2] = {0, 0};
        ASSERT_EQ(shift_jis_encode(w.read_back, again), 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), 2), w.bytes);
    }
}

}  // namespace
}  // namespace mireldon

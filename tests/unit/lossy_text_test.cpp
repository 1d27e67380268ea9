#include "model/lossy_text.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <random>
#include <string>

namespace mireldon {
namespace {

using namespace std::string_literals;

const std::string R = "\uFFFD";

// Each maximal ill-formed subpart gives one U+FFFD; the byte that ends a subpart starts
// afresh.
TEST(DecodeUtf8Lossy, EachMaximalIllFormedSubpartIsOneReplacement) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"商品\U0001F600é", "商品\U0001F600é"},
        {"\0a\0"s, "\0a\0"s},
        {"ab\xFF\xFE"
         "cd\xC3",
         "ab" + R + R + "cd" + R},
        // Bytes that never start a sequence.
        {"\x80", R},
        {"\xBF\x80", R + R},
        {"\xC0\x80", R + R},
        {"\xC1\xBF", R + R},
        {"\xF5\x80\x80\x80", R + R + R + R},
        {"\xFF", R},
        // Overlong forms: the second byte is out of the lead's range.
        {"\xE0\x80\x80", R + R + R},
        {"\xE0\x9F\xBF", R + R + R},
        {"\xF0\x80\x80\x80", R + R + R + R},
        {"\xF0\x8F\xBF\xBF", R + R + R + R},
        // Surrogates and values past U+10FFFF.
        {"\xED\xA0\x80", R + R + R},
        {"\xED\xBF\xBF", R + R + R},
        {"\xED\x9F\xBF", "\uD7FF"},
        {"\xF4\x90\x80\x80", R + R + R + R},
        {"\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        // A sequence cut short is one subpart, however many of its bytes came.
        {"\xC3", R},
        {"\xE3\x81", R},
        {"\xF0\x9F\x98", R},
        {"\xE3\x81"
         "a",
         R + "a"},
        {"\xF0\x9F\x98"
         "あ",
         R + "あ"},
        {"\xE3\x81\xE3\x81\x82", R + "あ"},
        {"\xF0\x9F\x98\xF0\x9F\x98\x80", R + "\U0001F600"},
        {"\xE3\x81\x82\x82", "あ" + R},
        {"\xC3\xA9\xA9", "é" + R},
        // A long valid run before and after the fault.
        {std::string(40, 'x') + "\xFF" + std::string(40, 'y'),
         std::string(40, 'x') + R + std::string(40, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(utf8_valid_prefix(c.bytes) == c.bytes.size(), c.bytes == c.text)
            << testing::PrintToString(c.bytes);
    }
}

// ICU's own decoder follows the same practice: compare on random mixes of good and broken
// pieces, at every alignment of the wide ASCII test.
TEST(DecodeUtf8Lossy, AgreesWithIcuOnRandomBytes) {
    const std::string pieces[] = {"a",          "0123456789abcdef",
                                  "あ",         "é",
                                  "\U0001F600", "\xE3",
                                  "\x81",       "\x80",
                                  "\xC2",       "\xED\xA0",
                                  "\xF0\x9F",   "\xF4\x8F\xBF",
                                  "\xBF",       "\xE0",
                                  "\xE0\xA0",   "\xFF",
                                  "\xC1",       "\xF5",
                                  "\x00"s,      "\xF4\x90"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> count(1, 12);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        for (int n = count(rng); n > 0; --n) bytes += pieces[pick(rng)];
        std::string expected;
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
            .toUTF8String(expected);
        ASSERT_EQ(decode_utf8_lossy(bytes), expected) << testing::PrintToString(bytes);
    }
}

TEST(DecodeUtf8Lossy, ValidPrefixStopsAtTheFirstFault) {
    const std::string long_ascii(100, 'a');
    EXPECT_EQ(utf8_valid_prefix(long_ascii + "\xE3\x81"), 100u);
    EXPECT_EQ(utf8_valid_prefix(long_ascii + "あ\x80" + long_ascii), 103u);
    EXPECT_EQ(utf8_valid_prefix("\xFF" + long_ascii), 0u);
    EXPECT_EQ(utf8_valid_prefix(long_ascii), 100u);
}

TEST(DecodeUtf8Lossy, PathsShowTheirBrokenBytesAsReplacements) {
    EXPECT_EQ(display_path("/tmp/a\xFF\xE3\x81.csv"), "/tmp/a" + R + R + ".csv");
    EXPECT_EQ(file_name_text("/tmp/\xE3\x81\x82\xE3.csv"), "あ" + R + ".csv");
    EXPECT_EQ(file_name_text("/tmp/.."), "");
}

}  // namespace
}  // namespace mireldon

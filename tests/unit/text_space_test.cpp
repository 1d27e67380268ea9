#include "model/text_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/utf8_scan.h"

namespace mireldon {
namespace {

const std::vector<char32_t> kWhiteSpace = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
                                           0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                           0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                           0x2029, 0x202F, 0x205F, 0x3000};

TEST(WhiteSpace, IsExactlyTheUnicodeWhiteSpaceSet) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool want = std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end();
        ASSERT_EQ(is_white_space(c), want) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Trim, EveryWhiteSpaceCharacterIsTrimmedAtBothEnds) {
    for (char32_t c : kWhiteSpace) {
        const std::string ws = utf8_of(c);
        EXPECT_EQ(trim(ws + ws + "a b" + ws), "a b") << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim(ws), "") << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Trim, KeepsWhatIsNotWhiteSpace) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"abc", "abc"},
        {"\u3000\u3000商品\u3000名\u3000", "商品\u3000名"},
        {" \t\r\n", ""},
        {"\u0085x\u0085", "x"},
        // Look-alikes that are not white space: zero-width space, BOM, ideographic
        // full stop, the middle dot, a bare 0x85 byte, a cut ideographic space.
        {"\u200Bx\u200B", "\u200Bx\u200B"},
        {"\uFEFFx", "\uFEFFx"},
        {"x\u3002", "x\u3002"},
        {"\u00B7", "\u00B7"},
        {"\x85x", "\x85x"},
        {"x\x80\x80", "x\x80\x80"},
        {" \xE3\x80", "\xE3\x80"},
        // A white-space tail whose lead byte belongs to an ill-formed sequence.
        {"\xE3\x80\x80\x80", "\x80"},
        // The ideographic comma shares its first two bytes with the ideographic space.
        {"\u3001 ", "\u3001"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(IsBlank, OnlyWhiteSpaceOrNothingIsBlank) {
    struct Case {
        std::string text;
        bool blank;
    };
    const std::vector<Case> cases = {
        {"", true},
        {" ", true},
        {"\t \t", true},
        {"\u3000\u3000", true},
        {"\u00A0\u2028\u205F", true},
        {"\r\n", true},
        {" 0 ", false},
        {"\u200B", false},
        {"-", false},
        {"\xE3\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_blank(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace mireldon

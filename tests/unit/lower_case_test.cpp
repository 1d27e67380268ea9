#include "model/lower_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icu_lower_reference.h"
#include "model/utf8_scan.h"

namespace mireldon {
namespace {

std::string hex(std::string_view s) {
    std::string out;
    for (unsigned char b : s) {
        static const char digits[] = "0123456789ABCDEF";
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

TEST(LowerCaseFull, EveryCodePointAloneIsLoweredAsIcuDoes) {
    int failures = 0;
    for (char32_t c = 0; c <= 0x10FFFF && failures < 10; ++c) {
        if (is_surrogate(c)) continue;
        const std::string s = utf8_of(c);
        const std::string ours = lower_case_full(s);
        const std::string icu = icu_lower(s);
        if (ours != icu) {
            ++failures;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << hex(ours)
                          << "vs ICU " << hex(icu);
        }
        // The scratch buffer of a cell is sized by this bound.
        ASSERT_LE(ours.size(), max_lower_case_size(s.size()));
    }
}

// Each code point as the neighbour of a capital sigma, so that the Final_Sigma rule sees
// whether it is cased, case-ignorable or neither, before and after the sigma.
TEST(LowerCaseFull, EveryCodePointAsSigmaContextIsLoweredAsIcuDoes) {
    int failures = 0;
    for (char32_t c = 0; c <= 0x10FFFF && failures < 10; ++c) {
        if (is_surrogate(c)) continue;
        const std::string x = utf8_of(c);
        for (const std::string& s : {x + "Σ", "A" + x + "Σ", "AΣ" + x, "AΣ" + x + "a"}) {
            const std::string ours = lower_case_full(s);
            const std::string icu = icu_lower(s);
            if (ours != icu) {
                ++failures;
                ADD_FAILURE() << "context U+" << std::hex << static_cast<unsigned>(c) << " in "
                              << hex(s) << ": " << hex(ours) << "vs ICU " << hex(icu);
            }
        }
    }
}

TEST(LowerCaseFull, WholeStringsAreLoweredAsIcuDoes) {
    const std::vector<std::string> cases = {
        "",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz@",
        "@AZ[`az{",
        // ASCII runs around the width of eight bytes, capitals at the edges.
        "ABCDEFG",
        "ABCDEFGH",
        "ABCDEFGHI",
        "AbCdEfGhIjKlMnOpQ",
        "商ABCDEFGHIJ品",
        "<DIV CLASS=\"Item\">送料無料</DIV>",
        // Final sigma: at the end of a word, not inside one, not standing alone.
        "ΟΔΟΣ",
        "ΟΔΟΣ ΟΔΟΣ",
        "ΣΑΣ",
        "Σ",
        "ΑΣ",
        "ΑΣΣ",
        "ΑΣ.",
        "Α.Σ",
        "Α'Σ",
        "ΑΣ'Β",
        "ΑΣ'",
        "ΑΣ\u0301",
        "Α\u0301Σ",
        "ΑΣ\u0301Β",
        "1Σ",
        "ΑΣ1",
        "ΑΣ-Β",
        "ΌΣΟΣ!",
        "ΑΣ\u00ADΒ",
        "ＡΣ",
        "ΑΣ　",
        // Expansions and length changes.
        "İ",
        "İSTANBUL",
        "Iİı",
        "\u212A\u212B",
        "ẞ",
        "ȺȾ",
        "ⱢⱤ",
        "ǅǈǋǲ",
        "ΐΰ",
        "ᾈᾼῌ",
        "𐐀𐐁𞤀",
        "ＡＢＣ",
        "ⒶⓏ",
        // Japanese with half- and full-width forms.
        "ｶﾞｯｺｳ　ガッコウ　学校",
    };
    for (const std::string& s : cases) EXPECT_EQ(lower_case_full(s), icu_lower(s)) << hex(s);
}

TEST(LowerCaseFull, IllFormedBytesPassThroughAsIcuCopiesThem) {
    const std::vector<std::string> cases = {
        "A\xFF"
        "B",
        "\x80\x80",
        "AB\xC3",
        "\xC3(",
        "\xE3\x81",
        "\xE3\x81X",
        "\xED\xA0\x80Z",
        "\xC0\xAFQ",
        "\xF4\x90\x80\x80",
        "\xF0\x9F\x98",
        "A\xFF\xCE\xA3",
        "A\xCE\xA3\xFF",
        "A\xCE\xA3\x80",
        "\xCE\xA3\xCE",
        "ABCDEFG\x80HIJKLMNOPQ",
    };
    for (const std::string& s : cases) EXPECT_EQ(lower_case_full(s), icu_lower_utf8(s)) << hex(s);
}

TEST(LowerCaseSources, ListEverythingThatLowersToACodePoint) {
    struct Case {
        char32_t c;
        std::vector<char32_t> sources;
    };
    const std::vector<Case> cases = {
        {U'a', {U'A', U'a'}},
        {U'i', {U'I', U'i', U'\u0130'}},
        {U'k', {U'K', U'k', U'\u212A'}},
        {U'\u0307', {U'\u0130', U'\u0307'}},
        {U'σ', {U'Σ', U'σ'}},
        {U'ς', {U'Σ', U'ς'}},
        {U'ａ', {U'Ａ', U'ａ'}},
        {U'å', {U'Å', U'å', U'\u212B'}},
        {U'送', {U'送'}},
        {U'1', {U'1'}},
        {U'ı', {U'ı'}},
        {U'A', {}},  // capitals are not what lowering gives
    };
    for (const Case& c : cases)
        EXPECT_EQ(lower_case_sources(c.c), c.sources) << std::hex << static_cast<unsigned>(c.c);
}

}  // namespace
}  // namespace mireldon

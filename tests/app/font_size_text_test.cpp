// Reading the font-size field's text as a number.
#include "app/font_size_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace mireldon {
namespace {

// The table pins what parse_float accepts: an optional sign, a leading or trailing point,
// exponents and the infinity spellings in any letter case, with an out-of-range exponent becoming
// infinity. Hexadecimal, a comma as the decimal mark, empty text, a doubled sign and trailing text
// give no value.
TEST(FontSizeText, ParsesAsAFloatParserDoes) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const std::vector<Case> cases = {
        {"13.5", 13.5f},     {"+5", 5.0f},           {".5", 0.5f},
        {"5.", 5.0f},        {"1e10", 1e10f},        {"-3", -3.0f},
        {"inf", INFINITY},   {"Infinity", INFINITY}, {"-INF", -INFINITY},
        {"1e50", INFINITY},  {"0x10", std::nullopt}, {"1,5", std::nullopt},
        {"", std::nullopt},  {"abc", std::nullopt},  {"++5", std::nullopt},
        {"+", std::nullopt}, {"5 5", std::nullopt},  {"nan(1)", std::nullopt},
    };
    for (const Case& c : cases) {
        auto v = parse_float(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_EQ(*v, *c.value) << c.text;
        }
    }
    // NaN never compares equal to itself, so it is checked with isnan and not through the table.
    EXPECT_TRUE(std::isnan(*parse_float("NaN")));
}

}  // namespace
}  // namespace mireldon

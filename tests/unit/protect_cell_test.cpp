#include "csv_io/protect_cell.h"

#include <gtest/gtest.h>

#include <string>

namespace mireldon {
namespace {

struct ProtectCase {
    std::string cell;
    bool tab;  // true: the result is a TAB followed by the unchanged cell
};

class ProtectCell : public ::testing::TestWithParam<ProtectCase> {};

TEST_P(ProtectCell, AddsOneTabOrLeavesTheCell) {
    const ProtectCase& c = GetParam();
    std::string expected = c.tab ? "\t" + c.cell : c.cell;
    EXPECT_EQ(protect_cell(c.cell), expected) << c.cell;
    EXPECT_EQ(needs_protection(c.cell), c.tab) << c.cell;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ProtectCell,
    ::testing::Values(
        ProtectCase{"0123", true}, ProtectCase{"00", true}, ProtectCase{"0", false},
        ProtectCase{"0.5", true}, ProtectCase{"01/02", true}, ProtectCase{"090.1234.5678", true},
        ProtectCase{" 0123 ", true}, ProtectCase{"\t0123", true}, ProtectCase{"0A12", false},
        ProtectCase{"\uFF10\uFF11\uFF12\uFF13", false},  // full-width ０１２３
        ProtectCase{"-0123", false}, ProtectCase{"123", false}, ProtectCase{"1234567", true},
        ProtectCase{"123-4567", true}, ProtectCase{"1234.567", true}, ProtectCase{"123-456", true},
        ProtectCase{"123456", false}, ProtectCase{"123 456", false}, ProtectCase{"12345678", false},
        ProtectCase{"(03) 1234-5678", true}, ProtectCase{"312345678", false},
        ProtectCase{"+81-3-1234-5678", false}, ProtectCase{"2024/01/02", false},
        ProtectCase{"", false}, ProtectCase{"   ", false}));

// A cell's own leading TAB: reading takes one TAB from every field, so it gets another.
INSTANTIATE_TEST_SUITE_P(LeadingTab, ProtectCell,
                         ::testing::Values(ProtectCase{"\tabc", true}, ProtectCase{"\t", true},
                                           ProtectCase{"\t \u3000", true},
                                           ProtectCase{"\t\tabc", true},
                                           ProtectCase{"\t商品", true},
                                           ProtectCase{" \tabc", false},
                                           ProtectCase{"a\tb", false}));

// Cases around the edges of the rules: which white space is trimmed, which separators
// count where, and digits that are not ASCII.
INSTANTIATE_TEST_SUITE_P(
    Edges, ProtectCell,
    ::testing::Values(
        ProtectCase{"\u30000123\u3000", true},  // ideographic spaces trimmed, kept after the TAB
        ProtectCase{"\u00A00123\u0085", true},  // no-break space, next line
        ProtectCase{"\u16800123", true},        // ogham space mark
        ProtectCase{"\u2003\u205F123-4567", true}, ProtectCase{"\u2028(03) 1234-5678\u2029", true},
        ProtectCase{"\u200B0123", false},  // zero-width space is no white space
        ProtectCase{"0123\r\n", true},     // a line break after the digits is trimmed
        ProtectCase{"\t\t0123", true},     // two TABs in front become three
        ProtectCase{"01\t23", false},      // a TAB inside is no separator
        ProtectCase{"01\u300023", false},  // nor is an ideographic space inside
        ProtectCase{"0-", false},          // one digit after the separators go
        ProtectCase{"0()-./", false},
        ProtectCase{"0/1", true},           // "/" counts for the leading-zero test
        ProtectCase{"0120/123/456", true},  // ... though not for the code-number test
        ProtectCase{"(0)", false}, ProtectCase{"00000000000000000000", true},
        ProtectCase{"0123abc", false}, ProtectCase{"0123\u3042", false},  // あ after digits
        ProtectCase{"0x12", false}, ProtectCase{"0,123", false},          // comma no separator
        ProtectCase{"12-34-56", true},         // six digits, hyphens anywhere
        ProtectCase{"123-45", false},          // five digits
        ProtectCase{"1 2 3 4 5 6 7", true},    // seven digits broken by spaces
        ProtectCase{"0120-123-456", true},     // ten digits beginning with 0
        ProtectCase{"090-1234-56789", true},   // leading zero and all digits still protects
        ProtectCase{"123\u3000-4567", false},  // ideographic space inside
        ProtectCase{"\xff"
                    "0123",
                    false},  // not UTF-8: never protected
        ProtectCase{"0123\xff", false}));

}  // namespace
}  // namespace mireldon

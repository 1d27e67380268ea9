// Which texts count as postal codes and telephone numbers.
#include "detect/code_number.h"

#include <gtest/gtest.h>

#include <string>

namespace mireldon {
namespace {

struct CodeCase {
    std::string text;
    bool code;
};

class CodeNumber : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeNumber, RecognisesPostalCodesAndTelephoneNumbers) {
    EXPECT_EQ(is_code_number(GetParam().text), GetParam().code) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CodeNumber,
    ::testing::Values(CodeCase{"123-4567", true}, CodeCase{"1234567", true},
                      CodeCase{"123 4567", true}, CodeCase{"123-456", true},
                      CodeCase{"123456", false}, CodeCase{"0312345678", true},
                      CodeCase{"03-1234-5678", true}, CodeCase{"(03)1234-5678", true},
                      CodeCase{"090-1234-5678", true}, CodeCase{"012345678", true},
                      CodeCase{"01234567", false}, CodeCase{"312345678", false},
                      CodeCase{"012345678901", false}, CodeCase{"0120/123/456", false},
                      CodeCase{"\uFF10\uFF13-\uFF11\uFF12\uFF13\uFF14-\uFF15\uFF16\uFF17\uFF18",
                               false},  // ０３-１２３４-５６７８
                      CodeCase{"--", false}, CodeCase{"", false}, CodeCase{" \u3000\t", false}));

INSTANTIATE_TEST_SUITE_P(
    Edges, CodeNumber,
    ::testing::Values(CodeCase{"\u3000123-4567\u3000", true},  // trimmed first
                      CodeCase{"1234-56", true}, CodeCase{"-123456", true},
                      CodeCase{"123.456", false},  // six digits need a hyphen
                      CodeCase{"(123456)", false}, CodeCase{"12345-67", true},
                      CodeCase{"123\t4567", false},         // a TAB inside is no separator
                      CodeCase{"0 1 2 3 4 5 6 7 8", true},  // nine digits from 0
                      CodeCase{"01234567890", true},        // eleven
                      CodeCase{"11234567890", false},       // eleven, not from 0
                      CodeCase{"0123456789", true},         // ten
                      CodeCase{"12345678", false},          // eight, even from 0 below
                      CodeCase{"0123-4567", false},         // eight digits with a hyphen
                      CodeCase{"123-4567a", false}, CodeCase{"\uFF0D", false},
                      CodeCase{"123\u22124567", false},  // minus sign is no hyphen
                      CodeCase{"0123", false}, CodeCase{"(.)", false}));

}  // namespace
}  // namespace mireldon

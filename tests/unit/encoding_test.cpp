/*
 * Checks that each file encoding maps to its standard name and to the label shown for it,
 * including when no encoding is known.
 */
#include "csv_io/encoding.h"

#include <gtest/gtest.h>

namespace mireldon {
namespace {

TEST(Encoding, NamesAndLabels) {
    EXPECT_STREQ(standard_name(FileEncoding::Utf8), "UTF-8");
    EXPECT_STREQ(standard_name(FileEncoding::ShiftJis), "Shift_JIS");
    // A missing encoding gets a dash label of its own, not an empty string.
    EXPECT_EQ(encoding_label(std::nullopt), "\u2014");
    EXPECT_EQ(encoding_label(FileEncoding::Utf8), "UTF-8");
    EXPECT_EQ(encoding_label(FileEncoding::ShiftJis), "Shift-JIS\uFF08CP932\uFF09");
}

}  // namespace
}  // namespace mireldon

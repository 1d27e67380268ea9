#include "model/shown_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mireldon {
namespace {

Row row(std::initializer_list<std::string_view> cells) { return Row::from_cells(cells); }

TEST(IsBlankIn, BlankCellsAndMissingCellsAreBlank) {
    struct Case {
        const char* what;
        Row row;
        std::size_t col;
        bool blank;
    };
    const std::vector<Case> cases = {
        {"empty cell", row({"a", ""}), 1, true},
        {"ideographic spaces", row({"a", "\u3000\u3000\u3000"}), 1, true},
        {"tabs and blanks", row({"a", " \t \t "}), 1, true},
        {"line breaks and no-break space", row({"a", "\r\n\u00A0"}), 1, true},
        {"column beyond the row", row({"a", "b"}), 2, true},
        {"far beyond the row", row({"a"}), 1000, true},
        {"row without cells", Row{}, 0, true},
        {"text", row({"a", "1200"}), 1, false},
        {"text between blanks", row({"a", "\u3000x\u3000"}), 1, false},
        {"zero-width space is not white space", row({"a", "\u200B"}), 1, false},
        {"other column blank", row({"", "x"}), 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_blank_in(c.row, c.col), c.blank) << c.what;
}

TEST(ShownRowIndices, WithoutFilterEveryRowInOrder) {
    const Rows rows = {row({"a"}), row({""}), row({}), row({"b"})};
    EXPECT_EQ(shown_row_indices(rows, std::nullopt), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(shown_row_indices(Rows{}, std::nullopt).empty());
    EXPECT_TRUE(shown_row_indices(Rows{}, 0).empty());
}

TEST(ShownRowIndices, FilterKeepsTheRowsBlankInItsColumn) {
    const Rows rows = {
        row({"A-1", "1200", "送料無料"}),  // 0
        row({"A-2", "", "x"}),             // 1
        row({"A-3", "\u3000", ""}),        // 2
        row({"A-4"}),                      // 3: too short
        row({"A-5", " 0 ", " "}),          // 4
        row({"", "\t", "y"}),              // 5
    };
    struct Case {
        std::size_t col;
        std::vector<std::size_t> shown;
    };
    const std::vector<Case> cases = {
        {0, {5}},                 // only the row with an empty first cell
        {1, {1, 2, 3, 5}},        // empty, ideographic space, missing, tab
        {2, {2, 3, 4}},           // empty, missing, blank
        {3, {0, 1, 2, 3, 4, 5}},  // a column no row has: every row is blank there
        {99, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_row_indices(rows, c.col), c.shown) << c.col;
}

TEST(ShownRowIndices, NoBlankRowsInTheColumnShowsNothing) {
    const Rows rows = {row({"a", "1"}), row({"b", " 2"}), row({"c", "\u30003"})};
    EXPECT_TRUE(shown_row_indices(rows, 1).empty());
    EXPECT_TRUE(shown_row_indices(rows, 0).empty());
}

// The kept list follows the change count; a table replaced or a filter set without a new
// count is still noticed when its length, storage or filter column differ.
TEST(CachedShownRows, ComputedAgainOnlyWhenSomethingChanged) {
    Rows rows = {row({"a", ""}), row({"b", "1"}), row({"c"})};
    ShownRowsCache cache;
    EXPECT_EQ(cached_shown_rows(cache, rows, 1, 0), (std::vector<std::size_t>{0, 2}));
    // The same count: the kept list, even when the rows changed behind its back.
    rows[0] = row({"a", "x"});
    EXPECT_EQ(cached_shown_rows(cache, rows, 1, 0), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(cached_shown_rows(cache, rows, 1, 1), (std::vector<std::size_t>{2}));
    struct Case {
        const char* what;
        void (*change)(Rows&, std::optional<std::size_t>&);
    };
    const std::vector<Case> cases = {
        {"filter column", [](Rows&, std::optional<std::size_t>& f) { f = 0; }},
        {"filter cleared", [](Rows&, std::optional<std::size_t>& f) { f.reset(); }},
        {"a row added", [](Rows& r, std::optional<std::size_t>&) { r.push_back(row({""})); }},
        {"the filter again", [](Rows&, std::optional<std::size_t>& f) { f = 1; }},
        {"a new table of the same length",
         [](Rows& r, std::optional<std::size_t>&) {
             r = Rows(r.size(), row({"x", ""}));
         }},
    };
    std::optional<std::size_t> filter = 1;
    for (const Case& c : cases) {
        c.change(rows, filter);
        EXPECT_EQ(cached_shown_rows(cache, rows, filter, 1), shown_row_indices(rows, filter))
            << c.what;
    }
}

}  // namespace
}  // namespace mireldon

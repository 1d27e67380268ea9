// The grid's shown-row list, kept between frames, always equals the list computed afresh.
#include "ui/grid_shown_rows.h"

#include <gtest/gtest.h>

#include "grid_test_util.h"
#include "model/shown_rows.h"

namespace mireldon {
namespace {

TEST(GridShownRows, FollowsEveryChangeOfTheRowsAndTheFilter) {
    Rows rows = grid_test::rows_of({{"a", ""}, {"b", "1"}, {"c", " "}, {"d", "2"}, {"e"}});
    std::optional<std::size_t> filter = 1;
    struct Step {
        const char* what;
        void (*change)(Rows&, std::optional<std::size_t>&);
    };
    const std::vector<Step> steps = {
        {"unchanged", [](Rows&, std::optional<std::size_t>&) {}},
        {"a cell filled",
         [](Rows& r, std::optional<std::size_t>&) { r[0] = r[0].with_cell(1, "x"); }},
        {"a cell emptied",
         [](Rows& r, std::optional<std::size_t>&) { r[3] = r[3].with_cell(1, "\u3000"); }},
        {"an edit that keeps the row blank",
         [](Rows& r, std::optional<std::size_t>&) { r[2] = r[2].with_cell(0, "z"); }},
        {"two edits at once",
         [](Rows& r, std::optional<std::size_t>&) {
             r[1] = r[1].with_cell(1, "");
             r[2] = r[2].with_cell(1, "y");
         }},
        {"a row removed", [](Rows& r, std::optional<std::size_t>&) { r.erase(r.begin() + 1); }},
        {"a row added",
         [](Rows& r, std::optional<std::size_t>&) {
             r.push_back(Row::from_cells({"f", ""}));
         }},
        {"every row replaced",
         [](Rows& r, std::optional<std::size_t>&) {
             for (std::size_t i = 0; i < r.size(); ++i)
                 r[i] = Row::from_cells({"g", i % 2 ? "" : "v"});
         }},
        {"another filter column", [](Rows&, std::optional<std::size_t>& f) { f = 0; }},
        {"no filter", [](Rows&, std::optional<std::size_t>& f) { f.reset(); }},
        {"a row added without a filter",
         [](Rows& r, std::optional<std::size_t>&) { r.push_back(Row::from_cells({""})); }},
        {"the filter again", [](Rows&, std::optional<std::size_t>& f) { f = 1; }},
        {"a whole other table of the same length",
         [](Rows& r, std::optional<std::size_t>&) {
             r = grid_test::rows_of(grid_test::Cells(r.size(), {"h", ""}));
         }},
    };
    EXPECT_EQ(grid_shown_rows(rows, filter), shown_row_indices(rows, filter));
    for (const Step& s : steps) {
        s.change(rows, filter);
        EXPECT_EQ(grid_shown_rows(rows, filter), shown_row_indices(rows, filter)) << s.what;
    }
}

TEST(GridShownRows, ManyReplacedRowsOfALargeTable) {
    Rows rows = grid_test::rows_of(grid_test::numbered_rows(1000));
    EXPECT_TRUE(grid_shown_rows(rows, 0).empty());
    for (std::size_t n : {1u, 15u, 16u, 17u, 400u}) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (i * 37 + n) % rows.size();
            rows[at] = rows[at].with_cell(0, rows[at][0].empty() ? "x" : "");
        }
        EXPECT_EQ(grid_shown_rows(rows, 0), shown_row_indices(rows, 0)) << n;
    }
}

}  // namespace
}  // namespace mireldon

/*
 * Tests Row as a value: edits return new rows and leave the source alone, short rows compare and
 * edit as if padded with empty cells, view rows keep their shared string alive, and indexing past
 * the stored cells throws InvariantFailure while cell_or_empty gives an empty cell.
 */
#include "model/row.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/invariant.h"

namespace mireldon {
namespace {

TEST(Row, EditsMakeNewRowsAndLeaveTheOldOneAlone) {
    Row a = Row::from_cells({"0123", "", "商品"});
    Row b = a.with_cell(1, "x");
    EXPECT_EQ(a[1], "");
    EXPECT_EQ(b[1], "x");
    EXPECT_EQ(b[2], "商品");
    Row c = a;
    EXPECT_TRUE(c.same_as(a));
    EXPECT_EQ(a.resized(5).size(), 5u);
    EXPECT_EQ(a.resized(5)[4], "");
    EXPECT_EQ(a.resized(1).to_strings(), std::vector<std::string>{"0123"});
    EXPECT_EQ(Row::from_cells({"a", "b"}), Row::from_cells({"a", "b"}));
    EXPECT_FALSE(Row::from_cells({"a", "b"}) == Row::from_cells({"a"}));
}

TEST(Row, AShortRowReadsAndEditsAsAPaddedOne) {
    const Row short_row = Row::from_cells({"a"});
    const Row padded = Row::from_cells({"a", "", ""});
    // Equality treats missing trailing cells as empty, yet size still counts only the stored cell.
    EXPECT_EQ(short_row, padded);
    EXPECT_EQ(short_row.cell_or_empty(2), "");
    // Editing a cell past the stored ones adds the empty cells before it.
    Row edited = short_row.with_cell(2, "z");
    EXPECT_EQ(edited.to_strings(), (std::vector<std::string>{"a", "", "z"}));
    EXPECT_EQ(short_row.size(), 1u);
    EXPECT_EQ(padded.with_cell(2, "z"), edited);
    EXPECT_EQ(Row().with_cell(0, "only").to_strings(), std::vector<std::string>{"only"});
}

TEST(Row, ViewsKeepTheirBufferAlive) {
    auto text = std::make_shared<std::string>("abc,def");
    // Each span is an offset and a length into the text: {4, 3} skips the comma and reads def.
    const Row::Span spans[] = {{0, 3}, {4, 3}};
    Row r = Row::view_into(text, text->data(), spans);
    // Dropping the test's pointer leaves the row as the only owner, so the reads below show that
    // the row keeps the string.
    text.reset();
    EXPECT_EQ(r[0], "abc");
    EXPECT_EQ(r[1], "def");
    EXPECT_EQ(r.cell_or_empty(7), "");
}

TEST(Row, AnIndexPastTheStoredCellsIsABrokenInvariant) {
    auto text = std::make_shared<std::string>("abc,def");
    const Row::Span spans[] = {{0, 3}, {4, 3}};
    struct Case {
        const char* name;
        Row row;
        std::size_t index;
    };
    const std::vector<Case> cases = {
        {"an empty row", Row(), 0},
        {"a row without cells", Row::from_cells(std::initializer_list<std::string_view>{}), 0},
        {"one past the last", Row::from_cells({"a", "b", "c"}), 3},
        {"a short row's missing cell", Row::from_cells({"a"}), 1},
        {"a view row", Row::view_into(text, text->data(), spans), 2},
        {"the largest index", Row::from_cells({"a"}), std::numeric_limits<std::size_t>::max()},
    };
    for (const Case& c : cases) {
        // The bound is the stored cell count, not the padded width, so even a short row's missing
        // cell throws; cell_or_empty is the read that allows it.
        EXPECT_THROW((void)c.row[c.index], InvariantFailure) << c.name;
        EXPECT_EQ(c.row.cell_or_empty(c.index), "") << c.name;
        // Skipped for empty rows, where size() - 1 would wrap to the largest index.
        if (!c.row.empty()) {
            EXPECT_NO_THROW((void)c.row[c.row.size() - 1]) << c.name;
        }
    }
}

}  // namespace
}  // namespace mireldon

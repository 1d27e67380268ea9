#include "model/row.h"

#include <gtest/gtest.h>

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

TEST(Row, ViewsKeepTheirBufferAlive) {
    auto text = std::make_shared<std::string>("abc,def");
    const Row::Span spans[] = {{0, 3}, {4, 3}};
    Row r = Row::view_into(text, text->data(), spans);
    text.reset();
    EXPECT_EQ(r[0], "abc");
    EXPECT_EQ(r[1], "def");
    EXPECT_EQ(r.cell_or_empty(7), "");
}

}  // namespace
}  // namespace mireldon

// Tables of any width in real frames: every column reachable by scrolling, header and body
// moving sideways together, a drag far to the right changing its own column, the
// vertical scroll bar at the frame's right edge, the content inside the rounded outline.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "grid_test_util.h"
#include "ui/grid_widths.h"
#include "ui/toolkit_ext.h"

namespace mireldon {
namespace {

using grid_test::drawn;

// A header of `n` columns "c0", "c1", ... and `rows` rows whose cells name their column.
App wide_app(std::size_t n, std::size_t rows) {
    Header header;
    header.reserve(n);
    for (std::size_t c = 0; c < n; ++c) header.push_back(grid_test::joined("c", std::to_string(c)));
    grid_test::Cells cells(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        cells[r].reserve(n);
        for (std::size_t c = 0; c < n; ++c)
            cells[r].push_back(grid_test::joined("v", std::to_string(c)));
    }
    return test::app_with_table(std::move(header), cells);
}

// The grid's frame, its table and the table's view as the last frame drew them, and the
// toolkit's scrolling of the table after it.
struct Grid {
    std::optional<trace::Drawn> frame, table, view;
    std::optional<toolkit::TableScroll> scroll;

    bool found() const { return frame && table && view && scroll; }
};

Grid grid_of(test::FrameDriver& driver) {
    ImGui::SetCurrentContext(driver.context());
    auto last = [](std::string_view kind) -> std::optional<trace::Drawn> {
        if (const trace::Drawn* d = trace::find(kind, "")) return *d;
        return std::nullopt;
    };
    return {last(trace::kind::grid_frame), last(trace::kind::grid_table),
            last(trace::kind::grid_view), toolkit::last_table_scroll()};
}

// Scrolls sideways with the wheel over the grid, by far more than the table is wide
// (negative: to the right).
void wheel_sideways(test::FrameDriver& driver, App& app, float notches) {
    driver.mouse_move(ImVec2(600.0f, 400.0f));
    driver.frame(app);
    ImGui::SetCurrentContext(driver.context());
    ImGui::GetIO().AddMouseWheelEvent(notches, 0.0f);
    driver.frames(app, 3);
}

// The drawn label of `kind` with this text whose whole box lies in the table's view.
const trace::Drawn* in_view(const Grid& grid, std::string_view kind, std::string_view text) {
    const trace::Drawn& view = *grid.view;
    for (const trace::Drawn& d : trace::frame)
        if (d.kind == kind && d.text == text && d.min.x >= view.min.x && d.max.x <= view.max.x &&
            d.min.y >= view.min.y && d.max.y <= view.max.y)
            return &d;
    return nullptr;
}

TEST(GridWide, EveryColumnIsReachedByScrolling) {
    for (std::size_t n : {std::size_t{513}, std::size_t{40000}, std::size_t{100000}}) {
        fake::reset();
        test::FrameDriver driver;
        App app = wide_app(n, 2);
        driver.frames(app, 2);
        Grid grid = grid_of(driver);
        ASSERT_TRUE(grid.found()) << n;
        // The toolkit's table holds only what the view needs.
        EXPECT_LT(grid.scroll->column_count, 40) << n;
        EXPECT_NE(in_view(grid, trace::kind::header, "c0"), nullptr) << n;
        EXPECT_NE(in_view(grid, trace::kind::cell, "v0"), nullptr) << n;
        const std::string last = std::to_string(n - 1);
        EXPECT_EQ(in_view(grid, trace::kind::header, grid_test::joined("c", last)), nullptr) << n;

        // The scroll range spans every column at its width; the last has no gap after it.
        double total = row_number_column_width(driver.appearance(), app.rows.size());
        for (float w : app.column_widths) total += grid_column_gap + std::floor(w);
        EXPECT_NEAR(grid.scroll->content_size.x, total, 1.0) << n;

        wheel_sideways(driver, app, -1e7f);
        grid = grid_of(driver);
        ASSERT_TRUE(grid.found()) << n;
        EXPECT_EQ(grid.scroll->scroll.x, grid.scroll->scroll_max.x) << n;
        const trace::Drawn* header =
            in_view(grid, trace::kind::header, grid_test::joined("c", last));
        const trace::Drawn* cell = in_view(grid, trace::kind::cell, grid_test::joined("v", last));
        ASSERT_NE(header, nullptr) << n;
        ASSERT_NE(cell, nullptr) << n;
        // Header and body stand in one column, and the last column ends the table.
        EXPECT_FLOAT_EQ(header->min.x, cell->min.x) << n;
        EXPECT_EQ(in_view(grid, trace::kind::header, "c0"), nullptr) << n;

        // Back at the left end the first column shows again.
        wheel_sideways(driver, app, 1e7f);
        grid = grid_of(driver);
        ASSERT_TRUE(grid.found()) << n;
        EXPECT_EQ(grid.scroll->scroll.x, 0.0f) << n;
        EXPECT_NE(in_view(grid, trace::kind::header, "c0"), nullptr) << n;
    }
}

TEST(GridWide, AMiddleColumnStandsWhereItsWidthsPutIt) {
    test::FrameDriver driver;
    App app = wide_app(40000, 1);
    driver.frames(app, 2);
    // Scrolled to column 20,000's left edge, it stands at the view's left edge.
    const std::size_t target = 20000;
    double left = row_number_column_width(driver.appearance(), app.rows.size()) + grid_column_gap;
    for (std::size_t i = 0; i < target; ++i) left += std::floor(app.column_widths[i]) + 6.0;
    ImGui::SetCurrentContext(driver.context());
    toolkit::scroll_last_table_x(static_cast<float>(left));
    driver.frames(app, 2);
    const Grid grid = grid_of(driver);
    ASSERT_TRUE(grid.found());
    const trace::Drawn* header = in_view(grid, trace::kind::header, "c20000");
    ASSERT_NE(header, nullptr);
    // The label stands 8 points into its cell.
    const float view_left = grid.scroll->pos.x;
    EXPECT_NEAR(header->min.x - view_left, 8.0f, 1.0f);
    EXPECT_NE(in_view(grid, trace::kind::header, "c20001"), nullptr);
    EXPECT_EQ(in_view(grid, trace::kind::header, "c19999"), nullptr);
}

TEST(GridWide, ADragFarRightChangesItsOwnColumn) {
    test::FrameDriver driver;
    App app = wide_app(40000, 1);
    driver.frames(app, 2);
    wheel_sideways(driver, app, -1e7f);
    const std::vector<float> before = app.column_widths;
    // The divider right of the second-last column's header cell.
    const std::string label = grid_test::joined("c", std::to_string(40000 - 2));
    const trace::Drawn* header = trace::find(trace::kind::header, label);
    ASSERT_NE(header, nullptr);
    const std::size_t col = 40000 - 2;
    std::vector<trace::Drawn> fills = drawn(trace::kind::header_fill);
    const trace::Drawn* cell = nullptr;
    for (const trace::Drawn& f : fills)
        if (f.min.x < header->min.x && f.max.x > header->min.x) cell = &f;
    ASSERT_NE(cell, nullptr);
    const ImVec2 at(cell->max.x + grid_column_gap * 0.5f, cell->min.y + 10.0f);
    driver.mouse_move(at);
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    for (int i = 1; i <= 4; ++i) {
        driver.mouse_move(ImVec2(at.x + 5.0f * static_cast<float>(i), at.y));
        driver.frame(app);
    }
    driver.mouse_button(0, false);
    driver.frames(app, 3);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == col)
            EXPECT_FLOAT_EQ(app.column_widths[i], std::floor(before[i]) + 20.0f);
        else if (app.column_widths[i] != before[i])
            ADD_FAILURE() << "column " << i << " changed too";
    }
}

// The vertical scroll bar's rectangle of the table, and the frame's inner right edge.
TEST(GridWide, TheVerticalScrollBarStaysAtTheFramesRightEdge) {
    test::FrameDriver driver;
    App app = wide_app(60, 200);
    driver.frames(app, 2);
    for (float notches : {0.0f, -1e7f, 1e7f}) {
        if (notches != 0.0f) wheel_sideways(driver, app, notches);
        const Grid grid = grid_of(driver);
        ASSERT_TRUE(grid.found()) << notches;
        const toolkit::TableScroll& body = *grid.scroll;
        ASSERT_TRUE(body.bar_y) << notches;
        ASSERT_TRUE(body.bar_x) << notches;
        EXPECT_EQ(body.scroll.x, notches < 0 ? body.scroll_max.x : 0.0f) << notches;
        const float frame_right = grid.frame->max.x;
        EXPECT_LE(body.bar_y_max.x, frame_right) << notches;
        EXPECT_GE(body.bar_y_max.x, frame_right - 6.0f) << notches;
        // Its grab is drawn there.
        const ImU32 grab = ImGui::GetColorU32(ImGuiCol_ScrollbarGrab);
        bool drawn_there = false;
        for (const ImDrawVert& v : body.draw->VtxBuffer)
            if (v.col == grab && v.pos.x > body.bar_y_min.x && v.pos.x <= body.bar_y_max.x)
                drawn_there = true;
        EXPECT_TRUE(drawn_there) << notches;
    }
}

// Whether `p` lies inside the frame's outline: a rectangle with corners of radius 10 whose
// 1-point line lies inside it.
bool inside_outline(const trace::Drawn& frame, ImVec2 p) {
    const float r = 10.0f, line = 1.0f;
    if (p.x < frame.min.x + line || p.x > frame.max.x - line || p.y < frame.min.y + line ||
        p.y > frame.max.y - line)
        return false;
    const float cx = std::clamp(p.x, frame.min.x + r, frame.max.x - r);
    const float cy = std::clamp(p.y, frame.min.y + r, frame.max.y - r);
    return std::hypot(p.x - cx, p.y - cy) <= r - line;
}

TEST(GridWide, TheContentStaysInsideTheRoundedOutline) {
    test::FrameDriver driver;
    App app = wide_app(60, 200);
    driver.frames(app, 2);
    const Grid grid = grid_of(driver);
    ASSERT_TRUE(grid.found());
    const trace::Drawn& frame = *grid.frame;
    // The table with its scroll bars, and the header's square corner.
    const trace::Drawn& table = *grid.table;
    for (ImVec2 corner :
         {table.min, table.max, ImVec2(table.min.x, table.max.y), ImVec2(table.max.x, table.min.y)})
        EXPECT_TRUE(inside_outline(frame, corner)) << corner.x << "," << corner.y;
    const std::vector<trace::Drawn> header = drawn(trace::kind::header_fill);
    ASSERT_FALSE(header.empty());
    EXPECT_TRUE(inside_outline(frame, header.front().min));
    EXPECT_LE(header.front().min.x - frame.min.x, 5.0f);  // no more margin than it needs
}

}  // namespace
}  // namespace mireldon

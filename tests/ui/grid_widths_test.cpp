// The grid's sizes: automatic column widths, row and header heights, the window of data
// columns, and when the width cache is rebuilt.
#include "ui/grid_widths.h"

#include <gtest/gtest.h>

#include "grid_test_util.h"
#include "ui/grid_text.h"

namespace mireldon {
namespace {

using grid_test::Cells;
using grid_test::rows_of;

// Texts of known width: "W" is 3 points, every other byte 1 (so "↵" is 3).
float bytes_wide(std::string_view t) {
    float w = 0;
    for (char ch : t) w += ch == 'W' ? 3.0f : 1.0f;
    return w;
}
std::string wide(std::size_t n) { return std::string(n, 'x'); }
// `n` points of at most 120 characters (the measured preview's limit).
std::string wide3(std::size_t n) { return std::string(n / 3, 'W') + std::string(n % 3, 'x'); }

// One row per entry, whose single cell is that many points wide.
Cells cells_of_widths(const std::vector<std::size_t>& widths) {
    Cells cells;
    for (std::size_t w : widths) cells.push_back({wide3(w)});
    return cells;
}

std::vector<std::size_t> ascending(std::size_t from, std::size_t count) {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < count; ++i) v.push_back(from + i);
    return v;
}

TEST(GridWidths, AutomaticWidthOfOneColumn) {
    std::vector<std::size_t> ten = ascending(91, 10);          // widest 100
    std::vector<std::size_t> eleven = ascending(90, 11);       // 90..100: second widest 99
    std::vector<std::size_t> two_hundred = ascending(1, 200);  // 1..200: 181st narrowest is 181
    std::vector<std::size_t> wide_tail(1000, 10);              // rows 201 onwards are the wide ones
    for (std::size_t i = 200; i < 1000; ++i) wide_tail[i] = 500;
    struct Case {
        const char* what;
        std::string header;
        Cells cells;
        float width;
    };
    const std::vector<Case> cases = {
        {"header 80 over ten cells, the widest 100", wide(80), cells_of_widths(ten), 120},
        {"header 80 over eleven cells: the second widest", wide(80), cells_of_widths(eleven), 119},
        {"two hundred cells: the 181st narrowest", wide(10), cells_of_widths(two_hundred), 201},
        {"rows 201 onwards are not sampled", wide(10), cells_of_widths(wide_tail), 72},
        {"header at most 46, cells at most 52: the floor", wide(46), cells_of_widths({52, 3}), 72},
        {"header 47 is just above the floor", wide(47), cells_of_widths({1}), 73},
        {"a cell above 300: the ceiling", wide(1), cells_of_widths({301}), 320},
        {"a header above 294: the ceiling", wide3(295), cells_of_widths({1}), 320},
        {"a header of 294 reaches the ceiling", wide3(294), cells_of_widths({1}), 320},
        {"a header of 293 is below the ceiling", wide3(293), cells_of_widths({1}), 319},
        {"header only: its width, clamped up", wide(10), {}, 72},
        {"header only: its width", wide3(200), {}, 226},
        {"header only: its width, clamped down", wide3(300), {}, 320},
        {"a 300-character cell is measured by its first 120", wide(1), {{wide(300)}}, 140},
        {"a 300-character header is measured by its first 120", wide(300), {}, 146},
        {"CRs are not measured; a tab and a line end are",
         wide(1),
         {{"\r\r\r\t" + wide(99) + "\n"}},
         123},
    };
    for (const Case& c : cases) {
        std::vector<float> w =
            automatic_column_widths({c.header}, rows_of(c.cells), {0}, bytes_wide);
        ASSERT_EQ(w.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(w[0], c.width) << c.what;
    }
}

TEST(GridWidths, ColumnsFollowTheVisibleOrderAndMissingCells) {
    const Header header = {wide(100), wide(110), wide(50)};
    const Rows rows = rows_of({{wide(10), wide(10), wide3(150)},
                               {wide(10)},  // a short row adds nothing for columns 1 and 2
                               {wide(10), wide(10), wide3(151)}});
    struct Case {
        std::vector<std::size_t> order;
        std::vector<float> widths;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2}, {126, 136, 171}},
        {{2, 0}, {171, 126}},
        // A column the header does not have: header width 26, cells still sampled.
        {{5}, {72}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automatic_column_widths(header, rows, c.order, bytes_wide), c.widths);
    // A column in which no row has a cell: the header alone decides.
    EXPECT_EQ(
        automatic_column_widths({wide(10), wide3(300)}, rows_of({{"a"}, {"b"}}), {1}, bytes_wide),
        std::vector<float>{320});
}

TEST(GridWidths, Heights) {
    struct Case {
        float size, row, header;
    };
    for (const Case& c : {Case{12, 30, 32}, Case{14, 30, 32}, Case{15, 31, 33}, Case{24, 40, 42}}) {
        EXPECT_EQ(grid_row_height(c.size), c.row) << c.size;
        EXPECT_EQ(grid_header_height(c.size), c.header) << c.size;
    }
}

TEST(GridWidths, TheColumnWindowCoversTheViewAndKeepsTheRoomOfTheOthers) {
    // Ten columns of 100 (pitch 106, the first one starting at 60), four in the window.
    const std::vector<float> widths(10, 100.0f);
    struct Case {
        double scroll_x;
        std::size_t first;
        double lead, tail;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 6 * 106 - 6},
        {165.9, 0, 0, 6 * 106 - 6},      // column 0 still reaches into the view
        {166, 1, 106 - 6, 5 * 106 - 6},  // column 0 ends exactly at the view's left edge
        {500, 4, 4 * 106 - 6, 2 * 106 - 6},
        {700, 6, 6 * 106 - 6, 0},  // near the right end the window ends with the last
        {1e9, 6, 6 * 106 - 6, 0},
    };
    // A wider row-number column moves every data column right by what it adds.
    for (const float numbers : {54.0f, 104.0f}) {
        for (const Case& c : cases) {
            const double scroll_x = c.scroll_x + (numbers - 54.0f);
            const GridColumnWindow w = grid_column_window(widths, numbers, scroll_x, 4);
            EXPECT_EQ(w.first, c.first) << scroll_x;
            EXPECT_EQ(w.count, 4u) << scroll_x;
            EXPECT_EQ(w.lead, c.lead) << scroll_x;
            EXPECT_EQ(w.tail, c.tail) << scroll_x;
            // Spacers and window together take the room of all columns.
            const double room =
                (w.lead > 0 ? w.lead + 6 : 0) + 4 * 106 + (w.tail > 0 ? w.tail + 6 : 0);
            EXPECT_EQ(room, 10 * 106) << scroll_x;
        }
    }
    // Widths are laid out in whole points within 60..1200.
    const GridColumnWindow w = grid_column_window({20.0f, 1500.0f, 80.7f, 90.0f}, 54.0f, 0, 1);
    EXPECT_EQ(w.tail, (1200 + 6) + (80 + 6) + (90 + 6) - 6);
    // More columns than the table has make the window all of them.
    EXPECT_EQ(grid_column_window(widths, 54.0f, 0, 40).count, 10u);
    EXPECT_EQ(grid_column_capacity(1280.0f, 100000), 1280 / 66 + 2u);
    EXPECT_EQ(grid_column_capacity(1280.0f, 5), 5u);
    EXPECT_LT(grid_column_capacity(1e6f, 100000), 510u);
}

// The drawn rows: consecutive row labels stand one row height apart, and the first one
// lies a header height plus half a row below the header label's centre line less half
// a header.
TEST(GridWidths, RowAndHeaderHeightsInRealFrames) {
    struct Case {
        float size, row, header;
    };
    for (const Case& c : {Case{12, 30, 32}, Case{14, 30, 32}, Case{15, 31, 33}, Case{24, 40, 42}}) {
        fake::reset();
        test::FrameDriver driver;
        App app = test::app_with_table({"a"}, grid_test::numbered_rows(20));
        app.font_size = c.size;
        driver.frames(app, 3);
        const auto numbers = grid_test::drawn(trace::kind::rownum);
        ASSERT_GE(numbers.size(), 3u);
        EXPECT_EQ(numbers[0].text, "2");
        EXPECT_FLOAT_EQ(grid_test::centre_y(numbers[1]) - grid_test::centre_y(numbers[0]), c.row);
        EXPECT_FLOAT_EQ(grid_test::centre_y(numbers[2]) - grid_test::centre_y(numbers[1]), c.row);
        const trace::Drawn* hash = trace::find(trace::kind::header, "#");
        ASSERT_NE(hash, nullptr);
        // header centre = top + H/2; first row centre = top + H + R/2.
        EXPECT_FLOAT_EQ(2 * (grid_test::centre_y(numbers[0]) - grid_test::centre_y(*hash)) - c.row,
                        c.header);
        // The cells follow the base size.
        EXPECT_EQ(grid_test::drawn(trace::kind::cell).front().size, c.size);
    }
}

TEST(GridWidths, CacheIsBuiltOnceAndRebuiltWhenDirtyOrOfAnotherLength) {
    test::FrameDriver driver;
    App app = test::app_with_table({"short", "a much longer header text"}, {{"1", "2"}});
    driver.frame(app);
    ASSERT_EQ(app.column_widths.size(), 2u);
    EXPECT_FALSE(app.widths_dirty);
    const float measured =
        measure_grid_text(driver.appearance(), "a much longer header text", 12.0f) + 26.0f;
    EXPECT_FLOAT_EQ(app.column_widths[1], std::clamp(measured, 72.0f, 320.0f));
    EXPECT_FLOAT_EQ(app.column_widths[0], 72.0f);

    // A valid cache is kept as it is, whatever the table now holds or the font size.
    app.column_widths = {100.0f, 200.0f};
    app.header[0] = std::string(60, 'W');
    app.font_size = 20.0f;
    app.blank_filter = 0;
    driver.frame(app);
    EXPECT_EQ(app.column_widths, (std::vector<float>{100.0f, 200.0f}));

    // Dirty: measured afresh (at the current base size); so is a cache of another length.
    app.widths_dirty = true;
    driver.frame(app);
    EXPECT_GT(app.column_widths[0], 100.0f);
    EXPECT_FALSE(app.widths_dirty);
    app.column_widths = {100.0f};
    driver.frame(app);
    EXPECT_EQ(app.column_widths.size(), 2u);

    // No visible column: the message replaces the grid and the cache stays untouched.
    app.column_order.clear();
    app.column_widths = {1.0f, 2.0f, 3.0f};
    app.widths_dirty = true;
    driver.frame(app);
    EXPECT_EQ(app.column_widths, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(app.widths_dirty);
}

}  // namespace
}  // namespace mireldon

// The grid of the open table in real frames: what it draws, and tables of any width.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/handle_action.h"
#include "draw_data_util.h"
#include "grid_test_util.h"
#include "model/shown_rows.h"
#include "ui/appearance.h"
#include "ui/grid_widths.h"
#include "ui/palette.h"
#include "ui/toolkit_ext.h"

namespace mireldon {
namespace {

// The grid as drawn in real frames: row numbers, stripes, selection and outlines, the
// header row, the no-column message, column width limits and the scroll to a row.
using grid_test::centre;
using grid_test::centre_y;
using grid_test::drawn;
using grid_test::texts;

struct Span {
    float top, bottom;
};

// The filled rectangles of one colour in the last frame's draw data, at least `min_width`
// wide (a filled rectangle is four vertices of one colour, corners 0 and 2 opposite).
std::vector<Span> filled_rows(ImU32 color, float min_width) {
    std::vector<Span> out;
    ImDrawData* data = ImGui::GetDrawData();
    for (ImDrawList* list : data->CmdLists) {
        const auto& v = list->VtxBuffer;
        for (int i = 0; i + 3 < v.Size; ++i) {
            if (v[i].col != color || v[i + 1].col != color || v[i + 2].col != color ||
                v[i + 3].col != color)
                continue;
            if (v[i + 2].pos.x - v[i].pos.x >= min_width && v[i + 1].pos.y == v[i].pos.y)
                out.push_back({v[i].pos.y, v[i + 2].pos.y});
        }
    }
    return out;
}

bool striped(const std::vector<Span>& stripes, float y) {
    for (const Span& s : stripes)
        if (y > s.top && y < s.bottom) return true;
    return false;
}

// The body's visible part: from the fixed header row's bottom to the table's bottom.
struct Body {
    float top, bottom;
};

Body grid_body(float header_height) {
    if (const trace::Drawn* t = trace::find(trace::kind::grid_table, ""))
        return {t->min.y + header_height, t->max.y};
    return {0, 0};
}

TEST(GridView, RowNumbersFollowTheDataRowUnderTheFilter) {
    test::FrameDriver driver;
    App app = test::app_with_table(
        {"code", "price"}, {{"a", ""}, {"b", "100"}, {"c", "\u3000 \t"}, {"d", "5"}, {"e"}});
    driver.frames(app, 2);
    EXPECT_EQ(texts(trace::kind::rownum), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
    app.blank_filter = 1;
    driver.frames(app, 2);
    EXPECT_EQ(texts(trace::kind::rownum), (std::vector<std::string>{"2", "4", "6"}));
    EXPECT_EQ(texts(trace::kind::cell),
              (std::vector<std::string>{"a", "", "c", "\u3000  ", "e", ""}));
    // The shown rows stand one under the other, whatever their numbers.
    const auto numbers = drawn(trace::kind::rownum);
    EXPECT_FLOAT_EQ(centre_y(numbers[1]) - centre_y(numbers[0]), 30.0f);
    EXPECT_FLOAT_EQ(centre_y(numbers[2]) - centre_y(numbers[1]), 30.0f);
    // A filter under which no row is blank shows no rows; the header stays.
    app.blank_filter = 0;
    driver.frames(app, 2);
    EXPECT_TRUE(texts(trace::kind::rownum).empty());
    EXPECT_NE(trace::find(trace::kind::header, "code"), nullptr);
    // A cell edited under the filter is seen at once: the list follows the rows.
    app.blank_filter = 1;
    app.rows[0] = app.rows[0].with_cell(1, "7");
    driver.frames(app, 2);
    EXPECT_EQ(texts(trace::kind::rownum), (std::vector<std::string>{"4", "6"}));
}

TEST(GridView, EvenPositionsAreStripedAlsoWhenScrolled) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, grid_test::numbered_rows(500));
    struct Case {
        std::optional<std::size_t> scroll_to;
        std::optional<std::size_t> filter;
    };
    for (const Case& c :
         {Case{std::nullopt, std::nullopt}, Case{237, std::nullopt}, Case{411, 0}}) {
        app.blank_filter = c.filter;
        if (c.filter) {  // every third row blank: positions no longer match row indices
            for (std::size_t i = 0; i < app.rows.size(); ++i)
                app.rows[i] = app.rows[i].with_cell(0, i % 3 == 0 ? "" : "x");
        }
        app.scroll_to_row = c.scroll_to;
        driver.frames(app, 3);
        const std::vector<Span> stripes = filled_rows(palette::faint_fill, 100.0f);
        const auto numbers = drawn(trace::kind::rownum);
        ASSERT_GT(numbers.size(), 10u);
        const std::vector<std::size_t> shown = shown_row_indices(app.rows, app.blank_filter);
        const Body body = grid_body(32.0f);
        for (const trace::Drawn& n : numbers) {
            if (centre_y(n) >= body.bottom) continue;  // laid out, but its middle is cut off
            const std::size_t row = std::stoul(n.text) - 2;
            const auto position = static_cast<std::size_t>(
                std::find(shown.begin(), shown.end(), row) - shown.begin());
            EXPECT_EQ(striped(stripes, centre_y(n)), position % 2 == 0) << "row number " << n.text;
        }
        if (c.scroll_to) {
            EXPECT_NE(std::stoul(numbers.front().text), 2u);
        }
    }
}

TEST(GridView, SelectedRowsAreFilledAndWhite) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a", "b"}, {{"x0", "y0"}, {"x1", "y1"}, {"x2", "y2"}});
    app.selected_rows = {1};
    driver.frames(app, 2);
    const auto fills = drawn(trace::kind::fill);
    ASSERT_EQ(fills.size(), 3u);  // the row-number cell and both data cells of row 1
    for (const trace::Drawn& f : fills) EXPECT_EQ(f.color, palette::accent_blue);
    EXPECT_EQ(fills[0].max.x - fills[0].min.x, min_row_number_width);  // "4" needs far less
    EXPECT_FLOAT_EQ(fills[1].min.x - fills[0].max.x, grid_column_gap);
    EXPECT_FLOAT_EQ(fills[0].max.y - fills[0].min.y, 30.0f);
    struct Case {
        std::string_view kind;
        const char* text;
        ImU32 color;
    };
    const std::vector<Case> cases = {
        {trace::kind::rownum, "2", palette::text_secondary},
        {trace::kind::rownum, "3", palette::white},
        {trace::kind::cell, "x0", palette::text_primary},
        {trace::kind::cell, "y1", palette::white},
        {trace::kind::header, "#", palette::text_secondary},
        {trace::kind::header, "a", palette::text_primary},
    };
    for (const Case& c : cases) {
        const trace::Drawn* d = trace::find(c.kind, c.text);
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_EQ(d->color, c.color) << c.text;
    }
    // The fill lies under the row's labels.
    const trace::Drawn* label = trace::find(trace::kind::cell, "y1");
    EXPECT_TRUE(centre(*label).y > fills[2].min.y && centre(*label).y < fills[2].max.y);
    EXPECT_TRUE(centre(*label).x > fills[2].min.x && centre(*label).x < fills[2].max.x);
    // The row-number text uses the body text style, cells the base size.
    EXPECT_EQ(trace::find(trace::kind::rownum, "2")->size, 13.0f);
    EXPECT_EQ(label->size, 12.0f);
}

TEST(GridView, SearchHitAndEditorWindowOutlines) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a", "b"}, {{"x0", "y0"}, {"x1", "y1"}});
    app.column_order = {1, 0};
    app.selected_rows = {0};
    app.current_hit = SearchHit{0, 1};  // visible position 1: data column 0
    app.editor_edit = CellEdit{"y1", "y1", 1, 0, false};
    driver.frames(app, 2);
    const auto outlines = drawn(trace::kind::outline);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].color, palette::search_hit_orange);
    EXPECT_EQ(outlines[1].color, palette::white);
    const trace::Drawn* hit = trace::find(trace::kind::cell, "x0");
    const trace::Drawn* edited = trace::find(trace::kind::cell, "y1");
    ASSERT_TRUE(hit && edited);
    EXPECT_TRUE(outlines[0].min.x < hit->min.x && outlines[0].min.y < hit->min.y);
    EXPECT_TRUE(outlines[1].min.x < edited->min.x && outlines[1].min.y < edited->min.y);
    // The hit's outline lies over the selection fill: it is drawn after it, inset 1.
    const auto fills = drawn(trace::kind::fill);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_FLOAT_EQ(outlines[0].min.x, fills[2].min.x + 1);
    EXPECT_FLOAT_EQ(outlines[0].max.y, fills[2].max.y - 1);
}

TEST(GridView, HeaderLabelsAreOneLineAndShortened) {
    test::FrameDriver driver;
    const std::string long_header(200, 'W');
    App app = test::app_with_table({"name", "line one\nline two", long_header, "x"}, {{"1"}});
    app.column_order = {0, 1, 2, 7};  // a column the header does not have: an empty label
    driver.frames(app, 2);
    EXPECT_EQ(
        texts(trace::kind::header),
        (std::vector<std::string>{"#", "name", "line one…", texts(trace::kind::header)[3], ""}));
    const std::string shortened = texts(trace::kind::header)[3];
    EXPECT_LT(shortened.size(), long_header.size());
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "…");
    EXPECT_EQ(shortened.substr(0, shortened.size() - 3), std::string(shortened.size() - 3, 'W'));
    // It fits into the column after the 8-point space.
    const trace::Drawn* d = trace::find(trace::kind::header, shortened);
    EXPECT_LE(d->max.x - d->min.x, app.column_widths[2] - 8.0f);
    EXPECT_EQ(d->size, 13.0f);
}

TEST(GridView, AHeaderOfTenMegabytesIsShownFromABoundedPrefix) {
    test::FrameDriver driver(1800, 760);  // all three columns in view
    // A narrow letter: 256 of them and the mark fit into the widest column.
    const std::string huge(10u << 20, 'i');
    App app = test::app_with_table({huge, grid_test::joined("x\n", huge), huge}, {{"1", "2", "3"}});
    app.column_widths = {1200, 320, 100};
    app.widths_dirty = false;
    const std::string label = std::string(256, 'i') + "…";
    ASSERT_LT(measure_grid_text(driver.appearance(), label, 13.0f), 1200.0f - 8.0f);
    driver.frames(app, 2);
    const std::vector<std::string> labels = texts(trace::kind::header);
    ASSERT_EQ(labels.size(), 4u);
    // At most 256 characters of the first line, and the mark that the text goes on.
    EXPECT_EQ(labels[1], label);
    EXPECT_EQ(labels[2], "x…");
    // A narrow column shortens that prefix further.
    EXPECT_LT(labels[3].size(), 256u);
    EXPECT_EQ(labels[3].substr(labels[3].size() - 3), "…");
    // Measuring the widths reads a prefix of 120 characters.
    app.widths_dirty = true;
    driver.frames(app, 2);
    EXPECT_EQ(
        app.column_widths[0],
        std::clamp(measure_grid_text(driver.appearance(), std::string(120, 'i'), 12.0f) + 26.0f,
                   72.0f, 320.0f));
}

TEST(GridView, NoVisibleColumnShowsOnlyTheMessageCentred) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, {{"1"}});
    app.column_order.clear();
    app.scroll_to_row = 0;
    driver.frames(app, 2);
    const trace::Drawn* m = trace::find(
        trace::kind::label, "表示する列がありません。「表示列設定」から設定してください。");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color, palette::text_secondary);
    EXPECT_NEAR(centre(*m).x, 640.0f, 1.0f);
    EXPECT_TRUE(texts(trace::kind::header).empty());
    EXPECT_TRUE(texts(trace::kind::rownum).empty());
}

// Drags the divider at the right of the header cell that holds `label` by `dx`.
void drag_divider(test::FrameDriver& driver, App& app, const trace::Drawn& cell_fill, float dx) {
    const ImVec2 at(cell_fill.max.x + grid_column_gap * 0.5f, cell_fill.min.y + 10.0f);
    driver.mouse_move(at);
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    for (int i = 1; i <= 4; ++i) {
        driver.mouse_move(ImVec2(at.x + dx * static_cast<float>(i) / 4.0f, at.y));
        driver.frame(app);
    }
    driver.mouse_button(0, false);
    driver.frames(app, 3);
}

TEST(GridView, ColumnWidthsStayWithinTheirRangeWhenDragged) {
    struct Case {
        std::size_t column;  // 0: the row-number column
        float dx;
        float width;
    };
    for (const Case& c :
         {Case{0, 80, 54}, Case{1, -200, 60}, Case{1, 1500, 1200}, Case{1, 40, 140}}) {
        fake::reset();
        test::FrameDriver driver(1600, 760);
        App app = test::app_with_table({"a", "b"}, {{"1", "2"}});
        app.selected_rows = {0};  // the fills show each cell's width
        app.column_widths = {100, 100};
        app.widths_dirty = false;
        driver.frames(app, 2);
        drag_divider(driver, app, drawn(trace::kind::fill)[c.column], c.dx);
        const auto fills = drawn(trace::kind::fill);
        ASSERT_EQ(fills.size(), 3u);
        EXPECT_FLOAT_EQ(fills[c.column].max.x - fills[c.column].min.x, c.width)
            << "column " << c.column << " dragged by " << c.dx;
        // The drag changed its own column's width and no other.
        EXPECT_EQ(app.column_widths, (std::vector<float>{c.column == 1 ? c.width : 100, 100}))
            << "column " << c.column << " dragged by " << c.dx;
    }
}

// The row-number column widens to the table's last number at the size in effect, so that
// no number is cut, and a drag of its divider changes nothing.
TEST(GridView, TheLastRowNumberIsWholeAtEverySizeAndRowCount) {
    test::FrameDriver driver;
    for (const std::size_t count : {std::size_t{9}, std::size_t{99999}, std::size_t{1000000}}) {
        App app = test::app_with_table({"a"}, {{"x"}});
        app.rows.resize(count);  // rows without cells: a million of them cost nothing
        note_table_change(app);
        const std::string last = std::to_string(count + 1);
        for (const int size : {12, 18, 24}) {
            const std::string where = last + " at " + std::to_string(size);
            app.font_size_text = std::to_string(size);
            handle_action(app, Action::ApplyFontSize);
            app.selected_rows = {count - 1};  // its fill is the number's cell
            driver.frames(app, 2);
            app.scroll_to_row = count - 1;  // once the rows have their new height
            driver.frames(app, 3);
            const trace::Drawn* number = trace::find(trace::kind::rownum, last);
            ASSERT_NE(number, nullptr) << where;
            const auto fills = drawn(trace::kind::fill);
            ASSERT_EQ(fills.size(), 2u) << where;
            const trace::Drawn& cell = fills[0];
            const float width = cell.max.x - cell.min.x;
            EXPECT_EQ(width, row_number_column_width(driver.appearance(), count)) << where;
            EXPECT_GE(width, min_row_number_width) << where;
            // Every digit leaves its ink, all of it inside the cell.
            draw_test::Box area;
            area.add(ImVec2(cell.min.x - 100, cell.min.y));
            area.add(ImVec2(cell.max.x + 100, cell.max.y));
            std::size_t digits = 0;
            draw_test::Box ink;
            for (const ImDrawList* list : draw_test::draw_lists())
                for (const draw_test::Box& q : draw_test::glyph_quads(*list, palette::white))
                    if (q.overlaps(area) && q.max.x <= fills[1].min.x) ++digits, ink.add(q);
            EXPECT_EQ(digits, last.size()) << where;
            EXPECT_GE(ink.min.x, cell.min.x) << where;
            EXPECT_LE(ink.max.x, cell.max.x) << where;
            EXPECT_GE(ink.min.y, cell.min.y) << where;
            EXPECT_LE(ink.max.y, cell.max.y) << where;
            // The first data column starts one gap after it.
            EXPECT_FLOAT_EQ(fills[1].min.x - cell.max.x, grid_column_gap) << where;

            // Its divider keeps it where it is.
            if (size == 24 && count == 99999) {
                for (const float dx : {80.0f, -40.0f}) {
                    drag_divider(driver, app, cell, dx);
                    EXPECT_EQ(drawn(trace::kind::fill)[0].max.x - drawn(trace::kind::fill)[0].min.x,
                              width)
                        << "dragged by " << dx;
                }
            }
        }
    }
}

TEST(GridView, DraggedWidthsStayUntilTheWidthsAreMeasuredAgain) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a", "b"}, {{"1", "2"}});
    app.selected_rows = {0};
    app.column_widths = {100, 100};
    app.widths_dirty = false;
    driver.frames(app, 2);
    drag_divider(driver, app, drawn(trace::kind::fill)[1], 50);
    ASSERT_FLOAT_EQ(drawn(trace::kind::fill)[1].max.x - drawn(trace::kind::fill)[1].min.x, 150.0f);
    EXPECT_EQ(app.column_widths, (std::vector<float>{150, 100}));
    // A font-size change does not scale them.
    app.font_size = 20.0f;
    apply_font_size(driver.appearance(), 20.0f);
    driver.frames(app, 3);
    EXPECT_FLOAT_EQ(drawn(trace::kind::fill)[1].max.x - drawn(trace::kind::fill)[1].min.x, 150.0f);
    EXPECT_FLOAT_EQ(drawn(trace::kind::fill)[2].max.x - drawn(trace::kind::fill)[2].min.x, 100.0f);
    // Widths measured again (another document, other columns) take effect at once.
    app.column_widths = {200, 80};
    driver.frames(app, 2);
    EXPECT_FLOAT_EQ(drawn(trace::kind::fill)[1].max.x - drawn(trace::kind::fill)[1].min.x, 200.0f);
    EXPECT_FLOAT_EQ(drawn(trace::kind::fill)[2].max.x - drawn(trace::kind::fill)[2].min.x, 80.0f);
    app.column_order = {0};
    app.column_widths = {90};
    driver.frames(app, 2);
    EXPECT_FLOAT_EQ(drawn(trace::kind::fill)[1].max.x - drawn(trace::kind::fill)[1].min.x, 90.0f);
}

TEST(GridView, ScrollToRowCentresTheRowOnce) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, grid_test::numbered_rows(1000));
    driver.frames(app, 2);
    const Body body = grid_body(32.0f);
    ASSERT_GT(body.bottom - body.top, 200.0f);
    const float middle = (body.top + body.bottom) * 0.5f;
    enum class End { None, Top, Bottom };
    struct Case {
        std::size_t row;
        End end;  // the scroll range stops the centring there
    };
    for (const Case& c : {Case{500, End::None}, Case{999, End::Bottom}, Case{3, End::Top},
                          Case{120, End::None}, Case{998, End::Bottom}}) {
        app.scroll_to_row = c.row;
        driver.frame(app);
        EXPECT_FALSE(app.scroll_to_row.has_value());  // taken at once
        driver.frames(app, 2);
        const auto numbers = drawn(trace::kind::rownum);
        const trace::Drawn* target = trace::find(trace::kind::rownum, std::to_string(c.row + 2));
        ASSERT_NE(target, nullptr) << c.row;
        switch (c.end) {
            case End::None:
                EXPECT_NEAR(centre_y(*target), middle, 1.0f) << c.row;
                break;
            case End::Top:
                EXPECT_EQ(numbers.front().text, "2");
                EXPECT_NEAR(numbers.front().min.y -
                                (30.0f - toolkit_font_size(driver.appearance(), 13.0f)) * 0.5f,
                            body.top, 1.0f);
                break;
            case End::Bottom:
                EXPECT_EQ(numbers.back().text, "1001");
                EXPECT_NEAR(numbers.back().max.y +
                                (30.0f - toolkit_font_size(driver.appearance(), 13.0f)) * 0.5f,
                            body.bottom, 1.0f);
                break;
        }
    }
    // Taken once: scrolling by hand afterwards is not undone by a leftover request.
    app.scroll_to_row = 500;
    driver.frames(app, 2);
    driver.mouse_move(ImVec2(300, middle));
    driver.frame(app);
    ImGui::SetCurrentContext(driver.context());
    ImGui::GetIO().AddMouseWheelEvent(0.0f, 5.0f);  // up
    driver.frames(app, 3);
    const trace::Drawn* row500 = trace::find(trace::kind::rownum, "502");
    EXPECT_TRUE(row500 == nullptr || centre_y(*row500) > middle + 30.0f);
}

TEST(GridView, ScrollToAHiddenRowIsDropped) {
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, grid_test::numbered_rows(300));
    app.rows[250] = app.rows[250].with_cell(0, "");
    app.rows[10] = app.rows[10].with_cell(0, "");
    app.blank_filter = 0;
    app.scroll_to_row = 120;  // not shown under the filter
    driver.frames(app, 3);
    EXPECT_FALSE(app.scroll_to_row.has_value());
    EXPECT_EQ(texts(trace::kind::rownum), (std::vector<std::string>{"12", "252"}));
    // A shown row is found by its position in the shown list.
    app.blank_filter.reset();
    app.scroll_to_row = 250;
    driver.frames(app, 3);
    EXPECT_NE(trace::find(trace::kind::rownum, "252"), nullptr);
    EXPECT_EQ(trace::find(trace::kind::rownum, "2"), nullptr);
}

// Tables of any width in real frames: every column reachable by scrolling, header and body
// moving sideways together, a drag far to the right changing its own column, the
// vertical scroll bar at the frame's right edge, the content inside the rounded outline.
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

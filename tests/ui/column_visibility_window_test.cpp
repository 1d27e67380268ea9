// The column visibility window through real frames.
#include <gtest/gtest.h>

#include "dialog_test_util.h"
#include "support/app_builder.h"

namespace mireldon {
namespace {

using test::click_item;

// The window's title, used to find its frame and its close control.
constexpr const char* title = "表示する列を選択してください";
constexpr const char* master = "すべて選択 / すべて解除";

// Five columns with an empty second header and one row; each test gets a fresh driver and app.
struct Fixture {
    test::FrameDriver driver;
    App app;
    Fixture()
        : app(test::app_with_table({"品番", "", "価格", "在庫", "説明"},
                                   {{"A1", "x", "100", "3", "d"}}, test::TableFile{})) {}
    // Opens the window from the toolbar, as the user does.
    void open() { click_item(driver, app, trace::kind::button, "表示列設定"); }
    // Exactly one of the two kinds must be drawn for the label; if both or neither are drawn, the
    // test fails but still returns a value.
    bool checked(const std::string& label) {
        const bool on = trace::find(trace::kind::checked, label) != nullptr;
        EXPECT_NE(on, trace::find(trace::kind::unchecked, label) != nullptr) << label;
        return on;
    }
};

TEST(ColumnWindow, LabelsNumberTheColumnsInFileOrder) {
    Fixture f;
    // column_order lists the visible column indexes, so {0, 2, 4} ticks boxes 1, 3 and 5; the
    // labels count from 1 in file order.
    f.app.column_order = {0, 2, 4};
    f.open();
    ASSERT_TRUE(f.app.show_columns_dialog);
    EXPECT_TRUE(f.checked("1 - 品番"));
    EXPECT_FALSE(f.checked("2 - "));  // an empty header text leaves the number and " - "
    EXPECT_TRUE(f.checked("3 - 価格"));
    EXPECT_FALSE(f.checked("4 - 在庫"));
    EXPECT_TRUE(f.checked("5 - 説明"));
    float y = 0;
    // Each box is looked up under the kind it was drawn as, so that the vertical order can be
    // checked for ticked and unticked boxes alike.
    for (const char* label : {"1 - 品番", "2 - ", "3 - 価格", "4 - 在庫", "5 - 説明"}) {
        const trace::Drawn* d =
            trace::find(f.checked(label) ? trace::kind::checked : trace::kind::unchecked, label);
        EXPECT_GT(d->min.y, y) << label;
        y = d->min.y;
    }
}

TEST(ColumnWindow, TheMasterBoxSetsOrClearsAll) {
    Fixture f;
    f.open();
    EXPECT_TRUE(f.checked(master));  // every column visible
    // With every column shown the master box is ticked, and clicking it clears all five checks at
    // once.
    click_item(f.driver, f.app, trace::kind::checked, master);
    EXPECT_EQ(f.app.column_checks, std::vector<bool>(5, false));
    EXPECT_FALSE(f.checked(master));
    // Applying with nothing ticked only closes the window.
    click_item(f.driver, f.app, trace::kind::button, "適用");
    EXPECT_FALSE(f.app.show_columns_dialog);
    EXPECT_EQ(f.app.column_order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    // Setting the order directly and reopening shows that the boxes are rebuilt from column_order:
    // with 2 of 5 shown, the master box is unticked.
    f.app.column_order = {1, 3};
    f.open();
    EXPECT_FALSE(f.checked(master));
    click_item(f.driver, f.app, trace::kind::unchecked, master);
    EXPECT_EQ(f.app.column_checks, std::vector<bool>(5, true));
    click_item(f.driver, f.app, trace::kind::button, "適用");
    EXPECT_FALSE(f.app.show_columns_dialog);
    EXPECT_EQ(f.app.column_order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(ColumnWindow, UntickingOneColumnUnticksTheMasterBox) {
    Fixture f;
    f.open();
    click_item(f.driver, f.app, trace::kind::checked, "3 - 価格");
    // "3 - 価格" is column index 2, so only the third check turns false.
    EXPECT_EQ(f.app.column_checks, (std::vector<bool>{true, true, false, true, true}));
    // One more frame redraws the master box after the click.
    f.driver.frame(f.app);
    EXPECT_FALSE(f.checked(master));
    EXPECT_EQ(f.app.column_order.size(), 5u);  // not before "適用"
    click_item(f.driver, f.app, trace::kind::button, "適用");
    // Applying keeps the ticked columns in file order and drops index 2.
    EXPECT_EQ(f.app.column_order, (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(ColumnWindow, ClosingWithoutApplyingKeepsTheColumns) {
    Fixture f;
    f.open();
    click_item(f.driver, f.app, trace::kind::checked, "1 - 品番");
    f.driver.frame(f.app);
    // Closes through the title-bar close control instead of "適用".
    test::click_at(f.driver, f.app, test::close_control_of(title, window_id::column_visibility));
    EXPECT_FALSE(f.app.show_columns_dialog);
    EXPECT_EQ(f.app.column_order.size(), 5u);
    // Reopening rebuilds the checks from column_order, so the box shows ticked again.
    EXPECT_FALSE(f.app.column_checks[0]);  // kept as ticked; the next opening rebuilds it
    f.open();
    EXPECT_TRUE(f.checked("1 - 品番"));
}

TEST(ColumnWindow, ManyColumnsScrollInsideTheWindow) {
    test::FrameDriver driver;
    Header header;
    // 400 columns and no rows give a list far taller than the window.
    for (int i = 0; i < 400; ++i) header.push_back("c" + std::to_string(i));
    App app = test::app_with_table(header, {}, test::TableFile{});
    click_item(driver, app, trace::kind::button, "表示列設定");
    const trace::Drawn* w = trace::find(trace::kind::window, title);
    ASSERT_NE(w, nullptr);
    // The window has a fixed 400 × 500 size, and the last box starts below its bottom edge, so the
    // list must scroll.
    EXPECT_EQ(w->max.x - w->min.x, 400);
    EXPECT_EQ(w->max.y - w->min.y, 500);
    const float first_top = trace::find(trace::kind::checked, "1 - c0")->min.y;
    EXPECT_GT(trace::find(trace::kind::checked, "400 - c399")->min.y, w->max.y);
    // The wheel over the list scrolls it; the window keeps its size and place.
    driver.mouse_move(test::center_of(trace::kind::checked, "5 - c4"));
    // A negative wheel step scrolls the list down, which moves the first box up.
    ImGui::GetIO().AddMouseWheelEvent(0, -5);
    driver.frames(app, 3);
    EXPECT_LT(trace::find(trace::kind::checked, "1 - c0")->min.y, first_top);
    const trace::Drawn* after = trace::find(trace::kind::window, title);
    EXPECT_EQ(after->min.x, w->min.x);
    // The left edge and the bottom edge are unchanged, so the wheel scrolled the list, not the
    // window.
    EXPECT_EQ(after->max.y, w->max.y);
}

TEST(ColumnWindow, StaysCentredOnTheMainWindow) {
    Fixture f;
    f.open();
    test::expect_anchored_at_centre(f.driver, f.app, title);
}

}  // namespace
}  // namespace mireldon

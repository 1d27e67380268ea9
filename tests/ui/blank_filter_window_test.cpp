// The blank-cell filter window through real frames.
#include <gtest/gtest.h>

#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "draw_data_util.h"
#include "model/shown_rows.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

using test::click_item;

// The window's title, used to find the drawn window and its close control.
constexpr const char* title = "空欄行フィルター";
// Matched whole against the drawn label, so it must equal the window's explanation exactly.
constexpr const char* explanation =
    "空欄を確認したい列を選択してください。選択した列が空の行だけを表示します。";

// Four columns and four rows. Row 1's price is an ASCII space plus an ideographic space, which
// counts as blank, and row 3 lacks its last two cells. With column 3 chosen, rows 1 and 3 are
// shown, and row 0 is not because its price is 100.
struct Fixture {
    test::FrameDriver driver;
    App app;
    explicit Fixture(Header header = {"品番", "商品名", "説明", "価格"})
        : app(test::app_with_table(std::move(header),
                                   {{"A1", "りんご", "", "100"},
                                    {"A2", "みかん", "甘い", " \u3000"},
                                    {"A3", "", "", "300"}},
                                   test::TableFile{})) {
        // A row shorter than the header: its missing cells count as blank.
        app.rows.push_back(Row::from_cells({"A4", "ぶどう"}));
    }
    // A window sizes itself to its contents from its second frame on.
    void open() {
        // The click finds the button in the last frame's trace. The two frames that follow also
        // refresh the trace for the lookups after them.
        click_item(driver, app, trace::kind::button, "空欄フィルター");
        driver.frames(app, 2);
    }
    // Takes the last combo drawn in the frame. When none was drawn it returns "?", so the caller's
    // comparison fails after the recorded failure instead of dereferencing null.
    std::string shown_choice() {
        const trace::Drawn* d = nullptr;
        for (const trace::Drawn& x : trace::frame)
            if (x.kind == trace::kind::combo) d = &x;
        EXPECT_NE(d, nullptr);
        return d ? d->text : "?";
    }
    // Opens the list and picks the entry at `index` among those labelled `text`.
    void choose(const std::string& text, std::size_t index = 0) {
        // The combo is found by the text it shows now and then opened.
        click_item(driver, app, trace::kind::combo, shown_choice());
        driver.frames(app, 2);  // the list's place is settled
        std::vector<ImVec2> entries;
        for (const trace::Drawn& x : trace::frame)
            if (x.kind == trace::kind::entry && x.text == text) entries.push_back(test::center(x));
        ASSERT_GT(entries.size(), index) << text;
        test::click_at(driver, app, entries[index]);
        // One more frame applies the pick to the app.
        driver.frame(app);
    }
};

// With no active filter the choice starts at column 0. Once blank_filter is 2, reopening shows
// column 2, so each opening seeds the choice from the active filter.
TEST(BlankFilterWindow, PreselectsTheActiveFilterColumn) {
    Fixture f;
    f.open();
    ASSERT_TRUE(f.app.show_blank_filter);
    EXPECT_EQ(f.shown_choice(), "品番");
    f.app.show_blank_filter = false;
    f.app.blank_filter = 2;
    f.open();
    EXPECT_EQ(f.shown_choice(), "説明");
}

// Choosing only sets blank_filter_choice. The filter itself changes on apply, which also closes
// the window.
TEST(BlankFilterWindow, ChoosingTheFourthColumnAndApplying) {
    Fixture f;
    f.open();
    f.choose("価格");
    EXPECT_EQ(f.app.blank_filter_choice, 3u);
    EXPECT_EQ(f.shown_choice(), "価格");
    EXPECT_FALSE(f.app.blank_filter.has_value());  // not before "適用"
    click_item(f.driver, f.app, trace::kind::button, "適用");
    EXPECT_FALSE(f.app.show_blank_filter);
    EXPECT_EQ(f.app.blank_filter, 3u);
    // Blank (white space only) and missing cells.
    EXPECT_EQ(shown_row_indices(f.app.rows, f.app.blank_filter), (std::vector<std::size_t>{1, 3}));
}

// Clearing removes the filter even though column 2 was just chosen.
TEST(BlankFilterWindow, ClearingTurnsTheFilterOffWhateverIsChosen) {
    Fixture f;
    f.app.blank_filter = 1;
    f.open();
    f.choose("説明");
    click_item(f.driver, f.app, trace::kind::button, "フィルター解除");
    EXPECT_FALSE(f.app.show_blank_filter);
    EXPECT_FALSE(f.app.blank_filter.has_value());
}

// Closing by the title bar's control keeps the filter at 1 and the abandoned choice at 3. The next
// opening shows column 1 again, taken from the filter.
TEST(BlankFilterWindow, ClosingWithoutApplyingKeepsTheFilter) {
    Fixture f;
    f.app.blank_filter = 1;
    f.open();
    f.choose("価格");
    test::click_at(f.driver, f.app, test::close_control_of(title, window_id::blank_filter));
    EXPECT_FALSE(f.app.show_blank_filter);
    EXPECT_EQ(f.app.blank_filter, 1u);
    EXPECT_EQ(f.app.blank_filter_choice, 3u);
    f.open();
    EXPECT_EQ(f.shown_choice(), "商品名");
}

// Two columns with the same name are separate entries. A name containing ## is shown whole, not
// cut where an ImGui label would hide its ID suffix.
TEST(BlankFilterWindow, DuplicateNamesAreListedByPosition) {
    Fixture f({"名前", "名前", "a##b", "価格"});
    f.open();
    f.choose("名前", 1);
    EXPECT_EQ(f.app.blank_filter_choice, 1u);
    f.choose("a##b");  // shown and chosen as written
    EXPECT_EQ(f.app.blank_filter_choice, 2u);
    EXPECT_EQ(f.shown_choice(), "a##b");
}

// Choice 7 on a four-column table: the combo shows no text, apply stores 7 as it is, and filtering
// by that column hides no row.
TEST(BlankFilterWindow, AChoiceBeyondTheLastColumn) {
    Fixture f;
    f.app.blank_filter_choice = 7;
    f.app.show_blank_filter = true;
    f.driver.frames(f.app, 2);
    EXPECT_EQ(f.shown_choice(), "");
    click_item(f.driver, f.app, trace::kind::button, "適用");
    EXPECT_EQ(f.app.blank_filter, 7u);
    EXPECT_EQ(shown_row_indices(f.app.rows, f.app.blank_filter).size(), f.app.rows.size());
}

TEST(BlankFilterWindow, LayoutAndWrapping) {
    Fixture f;
    f.open();
    const trace::Drawn* w = trace::find(trace::kind::window, title);
    ASSERT_NE(w, nullptr);
    // Default position 12 right of and 120 below the content area's corner.
    EXPECT_EQ(w->min.x, 12);
    EXPECT_EQ(w->min.y, 120);
    // The contents are 420 wide: the window is that plus its margins.
    EXPECT_EQ(w->max.x - w->min.x, 420 + 2 * ImGui::GetStyle().WindowPadding.x);
    const trace::Drawn* clear = trace::find(trace::kind::button, "フィルター解除");
    const trace::Drawn* apply = trace::find(trace::kind::button, "適用");
    // Apply is right-aligned to the inner edge, with 8 points between it and the clear button on
    // its left.
    EXPECT_EQ(apply->max.x, w->max.x - ImGui::GetStyle().WindowPadding.x);
    EXPECT_EQ(apply->min.x - clear->max.x, 8);
    const trace::Drawn* combo = trace::find(trace::kind::combo, "品番");
    // At the default size the combo is 360 points wide, narrower than the 420-point content.
    EXPECT_EQ(combo->max.x - combo->min.x, 360);

    const trace::Drawn* text = trace::find(trace::kind::label, explanation);
    ASSERT_NE(text, nullptr);
    EXPECT_LE(text->max.x - text->min.x, 420);
    const float height_at_12 = text->max.y - text->min.y;
    // The size goes through the same action the UI uses, and three frames let the window settle.
    f.app.font_size_text = "24";
    handle_action(f.app, Action::ApplyFontSize);
    f.driver.frames(f.app, 3);
    text = trace::find(trace::kind::label, explanation);
    EXPECT_LE(text->max.x - text->min.x, 420);
    // At twice the size the same lines would be twice as tall. Being taller than that shows the
    // text took extra lines to stay within 420.
    EXPECT_GT(text->max.y - text->min.y, height_at_12 * 24 / 12 + 1);  // more lines
    EXPECT_EQ(text->size, 24);
}

// The explanation breaks between any two characters, filling each line, and no line
// starts with a closing mark.
TEST(BlankFilterWindow, TheExplanationWrapsAsJapaneseTextIsSet) {
    // UTF-32, so index i is the i-th character and matches the i-th glyph quad one to one.
    const std::u32string text =
        U"空欄を確認したい列を選択してください。選択した列が空の行だけを表示します。";
    for (const char* size : {"12", "16", "20", "24"}) {
        // Each size starts from a fresh fake state and a fresh fixture.
        fake::reset();
        Fixture f;
        f.app.font_size_text = size;
        handle_action(f.app, Action::ApplyFontSize);
        f.driver.frames(f.app, 2);
        f.open();
        const trace::Drawn* label = trace::find(trace::kind::label, explanation);
        ASSERT_NE(label, nullptr);
        draw_test::Box area;
        area.add(label->min);
        area.add(label->max);
        std::vector<draw_test::Box> glyphs;  // one to a character
        // Only quads in the primary text colour that overlap the label's box count, which leaves
        // out glyphs from other widgets.
        for (const draw_test::Box& q : draw_test::glyph_quads(
                 *toolkit::window_draw_list(window_id::blank_filter), palette::text_primary))
            if (q.overlaps(area)) glyphs.push_back(q);
        ASSERT_EQ(glyphs.size(), text.size()) << size;
        const float left = glyphs[0].min.x;
        float line_end = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            // A glyph whose top is above the previous glyph's bottom is on the same line;
            // otherwise i starts a new line.
            if (glyphs[i].min.y < glyphs[i - 1].max.y) continue;  // the same line
            EXPECT_NE(text[i], U'。') << size << " at " << i;
            EXPECT_NE(text[i], U'、') << size << " at " << i;
            // A finished line must come within three ems of the limit. At size 24 that means wider
            // than 420 − 72 = 348.
            line_end = glyphs[i - 1].max.x;
            // A line is cut for the next character, not at the last "。".
            EXPECT_GT(line_end - left, 420 - 3 * std::stof(size)) << size << " at " << i;
        }
        EXPECT_GT(line_end, 0) << size;  // more than one line
        // No glyph may pass 420 points, measured from the first glyph's left edge.
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_LE(glyphs[i].max.x - left, 420) << size;
    }
}

}  // namespace
}  // namespace mireldon

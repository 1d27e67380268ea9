// The second bar through real frames: the font-size steps, the commit check and the sizes.
#include "ui/second_bar.h"

#include <gtest/gtest.h>

#include "app/handle_action.h"
#include "dialog_test_util.h"
#include "draw_data_util.h"
#include "support/app_builder.h"
#include "ui/appearance.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

using test::click_item;
using test::tap;

// The glyphs of text in `color` drawn within `area`, over every list.
std::vector<draw_test::Box> field_glyphs(ImU32 color, const draw_test::Box& area) {
    std::vector<draw_test::Box> out;
    for (const ImDrawList* l : draw_test::draw_lists())
        for (const draw_test::Box& q : draw_test::glyph_quads(*l, color))
            if (q.overlaps(area)) out.push_back(q);
    return out;
}

enum class Input { Minus, Plus, Enter };

void give(test::FrameDriver& driver, App& app, Input input) {
    switch (input) {
        case Input::Minus:
            return click_item(driver, app, trace::kind::button, "\u2212");
        case Input::Plus:
            return click_item(driver, app, trace::kind::button, "+");
        case Input::Enter:
            return tap(driver, app, ImGuiKey_Enter);
    }
}

// Each case sets the size and the field's text, gives one input, and checks both afterwards. The
// cases bear out a range of 12 to 24: "30" with Enter gives 24 and "5" gives 12. Text is trimmed
// and then stepped: " 15 " with Plus gives 16. Text that does not parse leaves a step to move from
// the current size, 14 to 13 or 15, and leaves Enter to rewrite the field as 14.
TEST(SecondBar, StepsAndCommits) {
    struct Case {
        float size;
        const char* text;
        Input input;
        float size_after;
        const char* text_after;
    };
    const std::vector<Case> cases = {
        {12, "12", Input::Minus, 12, "12"},   {12, "12", Input::Plus, 13, "13"},
        {24, "24", Input::Plus, 24, "24"},    {12, " 15 ", Input::Plus, 16, "16"},
        {12, " 15 ", Input::Enter, 15, "15"}, {12, "30", Input::Enter, 24, "24"},
        {14, "5", Input::Enter, 12, "12"},    {12, "12.0004", Input::Enter, 12, "12"},
        {14, "abc", Input::Minus, 13, "13"},  {14, "abc", Input::Plus, 15, "15"},
        {14, "abc", Input::Enter, 14, "14"},  {12, "12.9", Input::Plus, 13, "13"},
        {12, "-3.7", Input::Plus, 12, "12"},  {12, "1e10", Input::Plus, 24, "24"},
        {12, "1e10", Input::Minus, 24, "24"}, {12, "-1e10", Input::Minus, 12, "12"},
        {12, "inf", Input::Enter, 24, "24"},  {14, "-inf", Input::Plus, 12, "12"},
        {14, "nan", Input::Plus, 12, "12"},   {14, "nan", Input::Enter, 14, "14"},
        {13, "13", Input::Enter, 13, "13"},
    };
    // One driver and app serve every case, so each case must set all the state it reads.
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    for (const Case& c : cases) {
        const std::string where = std::string(c.text) + " at " + std::to_string(c.size);
        // Both values are written straight into the app, so no case depends on what the one before
        // it left behind.
        app.font_size = c.size;
        app.font_size_text = c.text;
        apply_font_size(driver.appearance(),
                        13);  // the start-up styles: an applied size shows in them
        give(driver, app, c.input);
        EXPECT_EQ(app.font_size, c.size_after) << where;
        EXPECT_EQ(app.font_size_text, c.text_after) << where;
        // Steps always apply; a commit applies only a size that differs.
        const bool applied = c.input != Input::Enter || c.size_after != c.size;
        // For example, {12, "30", Enter} applies and the body reads 24, while {14, "abc", Enter}
        // keeps 14 and the body stays at 13.
        EXPECT_EQ(driver.appearance().text.body, applied ? c.size_after : 13.0f) << where;
    }
}

// After the first Enter the size in effect is 12.5 but the field shows "12". The second Enter
// applies 12 because "12" differs from 12.5.
TEST(SecondBar, AFractionalSizeIsAppliedWholeByTheNextEnter) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    app.font_size_text = "12.5";
    tap(driver, app, ImGuiKey_Enter);
    EXPECT_EQ(app.font_size, 12.5f);
    EXPECT_EQ(app.font_size_text, "12");
    tap(driver, app, ImGuiKey_Enter);
    EXPECT_EQ(app.font_size, 12.0f);
    EXPECT_EQ(driver.appearance().text.body, 12.0f);
}

// Typing into the field: Enter applies, and so does leaving it.
TEST(SecondBar, TheFieldCommitsOnEnterAndOnLeaving) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    // The field is found by the text it shows. Backspace is pressed once per byte, which matches
    // once per character only while the text is ASCII digits.
    auto retype = [&](const char* text) {
        click_item(driver, app, trace::kind::field, app.font_size_text);
        tap(driver, app, ImGuiKey_End);
        for (std::size_t i = app.font_size_text.size(); i > 0; --i)
            tap(driver, app, ImGuiKey_Backspace);
        driver.chars(text);
        // One more frame lets the queued characters reach the field before the caller reads the
        // text.
        driver.frame(app);
    };
    retype("18");
    EXPECT_EQ(app.font_size_text, "18");
    EXPECT_EQ(app.font_size, 12.0f);  // not while typing
    tap(driver, app, ImGuiKey_Enter);
    EXPECT_EQ(app.font_size, 18.0f);

    // The field is left by clicking elsewhere with no Enter, so the 20 must come from the commit
    // on deactivation.
    retype("20");
    test::click_at(driver, app, ImVec2(640, 500));  // the central area
    EXPECT_EQ(app.font_size, 20.0f);
    EXPECT_EQ(app.font_size_text, "20");
}

TEST(SecondBar, EnterInAnotherWidgetRunsTheCommitCheck) {
    test::FrameDriver driver;
    // The table app has an inline cell editor that can be opened, so another widget owns the
    // keyboard when Enter comes.
    App app = test::app_with_table({"a", "b"}, {{"1", "2"}}, test::TableFile{});
    app.inline_edit = CellEdit{"1", "1", 0, 0, true};
    // Three frames let the editor appear in the trace before it is looked up.
    driver.frames(app, 3);
    ASSERT_NE(trace::find(trace::kind::editor, "1"), nullptr);
    app.font_size_text = "16";
    // The size field is not focused here; a single Enter both closes the editor and commits 16.
    tap(driver, app, ImGuiKey_Enter);
    EXPECT_FALSE(app.inline_edit.has_value());  // the editor took its Enter too
    EXPECT_EQ(app.font_size, 16.0f);

    // While the field shows the size in effect, Enter only writes the same text back.
    app.inline_edit = CellEdit{"2", "2", 0, 1, true};
    driver.frames(app, 3);
    // The appearance is reset to 13 so that an apply would show as 16; staying at 13 proves Enter
    // changed nothing.
    apply_font_size(driver.appearance(), 13);
    tap(driver, app, ImGuiKey_Enter);
    EXPECT_EQ(app.font_size_text, "16");
    EXPECT_EQ(driver.appearance().text.body, 13.0f);
}

// The cases fit h = max(28, s + 14) and w = max(36, 1.3 s + 8): 15 gives 29 and 36, 24 gives 38
// and 39.2, and -300 falls to both floors.
TEST(SecondBar, Metrics) {
    struct Case {
        float s, h, w;
    };
    for (const Case& c : {Case{12, 28, 36}, Case{12.5f, 28, 36}, Case{13, 28, 36}, Case{14, 28, 36},
                          Case{15, 29, 36}, Case{22, 36, 36.6f}, Case{24, 38, 39.2f},
                          Case{200, 214, 268}, Case{-300, 28, 36}}) {
        SecondBarMetrics m = second_bar_metrics(c.s);
        EXPECT_EQ(m.h, c.h) << c.s;
        // Width is compared with a tolerance because the 1.3 factor gives inexact floats, such as
        // 39.2.
        EXPECT_NEAR(m.w, c.w, 1e-4) << c.s;
    }
}

// The face's line is taller than its em: the size's digits must still sit in the middle
// of the field, whole, as the buttons' signs do.
TEST(SecondBar, TheDigitsAreCentredInTheFieldAtEverySize) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    // Every whole size in the 12 to 24 range is checked, each as two digits.
    for (int size = 12; size <= 24; ++size) {
        const std::string text = std::to_string(size);
        app.font_size_text = text;
        // The size is applied through the same action the bar uses, not by writing `font_size`
        // directly.
        handle_action(app, Action::ApplyFontSize);
        driver.frames(app, 2);
        // The field is found by its text, which must equal the size just applied.
        const trace::Drawn* field = trace::find(trace::kind::field, text);
        ASSERT_NE(field, nullptr) << size;
        draw_test::Box frame;
        frame.add(field->min);
        frame.add(field->max);
        const std::vector<draw_test::Box> glyphs = field_glyphs(palette::text_primary, frame);
        // Exactly one quad per digit means no glyph of other primary text overlaps the field's
        // box.
        ASSERT_EQ(glyphs.size(), text.size()) << size;
        draw_test::Box ink;
        for (const draw_test::Box& g : glyphs) ink.add(g);
        EXPECT_GE(ink.min.y, frame.min.y) << size;
        EXPECT_LE(ink.max.y, frame.max.y) << size;
        const float top = ink.min.y - frame.min.y, bottom = frame.max.y - ink.max.y;
        EXPECT_NEAR(top, bottom, 2.0f) << size;  // each within 1 of the middle
        // The ink's centre must also be within 1 of the frame's centre, not just balanced top
        // against bottom.
        EXPECT_NEAR(ink.centre().y, frame.centre().y, 1.0f) << size;
        // The step buttons' signs share the centre line.
        for (const char* sign : {"\u2212", "+"}) {
            const trace::Drawn* b = trace::find(trace::kind::button, sign);
            ASSERT_NE(b, nullptr);
            draw_test::Box button;
            button.add(b->min);
            button.add(b->max);
            // Each sign is measured by its own ink inside the button's box, not by the box itself.
            EXPECT_NEAR(draw_test::text_ink_in(palette::text_primary, button).centre().y,
                        ink.centre().y, 1.0f)
                << sign << " at " << size;
        }
    }
}

TEST(SecondBar, SizesOfTheControls) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    struct Case {
        const char* size;
        float h, w, hint;
    };
    // The rows repeat the metrics for 12 and 24; the hint is 11 at size 12 and 22 at size 24.
    for (const Case& c : {Case{"12", 28, 36, 11}, Case{"24", 38, 39.2f, 22}}) {
        app.font_size_text = c.size;
        handle_action(app, Action::ApplyFontSize);
        driver.frames(app, 2);
        for (const char* sign : {"\u2212", "+"}) {
            const trace::Drawn* b = trace::find(trace::kind::button, sign);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->max.y - b->min.y, c.h) << c.size;
            // Buttons need only be at least square; their exact width is not fixed here.
            EXPECT_GE(b->max.x - b->min.x, c.h) << c.size;
            EXPECT_EQ(b->color, palette::text_primary);
        }
        const trace::Drawn* field = trace::find(trace::kind::field, c.size);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->max.y - field->min.y, c.h);
        EXPECT_NEAR(field->max.x - field->min.x, c.w, 1e-3);
        const trace::Drawn* hint = trace::find(trace::kind::label,
                                               "Ctrl+Z / Y \u00b7 元に戻す/やり直し    Ctrl+A "
                                               "すべて選択    Ctrl+C / V コピー/貼り付け");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->size, c.hint);
        EXPECT_EQ(hint->color, palette::text_secondary);
        const trace::Drawn* name = trace::find(trace::kind::label, "文字サイズ");
        ASSERT_NE(name, nullptr);
        // The "文字サイズ" label follows the applied size, while the hint has its own size.
        EXPECT_EQ(name->size, app.font_size);
        // Left to right, all on one centre line.
        const trace::Drawn* minus = trace::find(trace::kind::button, "\u2212");
        const trace::Drawn* plus = trace::find(trace::kind::button, "+");
        EXPECT_LT(name->max.x, minus->min.x);
        EXPECT_LT(minus->max.x, field->min.x);
        EXPECT_LT(field->max.x, plus->min.x);
        EXPECT_LT(plus->max.x, hint->min.x);
        // Together with the ordering above, these centre checks tie the whole row to one
        // horizontal line.
        EXPECT_FLOAT_EQ(test::center(*minus).y, test::center(*field).y);
        EXPECT_FLOAT_EQ(test::center(*plus).y, test::center(*hint).y);
    }
}

// The hint where the window is too narrow for it: cut at a character's end with "…",
// within the window; whole where it fits.
TEST(SecondBar, TheHintEndsWithAMarkWhereItDoesNotFit) {
    struct Case {
        const char* size;
        bool whole;
    };
    // At 960 by 480 the hint is cut at size 24 and fits whole at size 12.
    for (const Case& c : {Case{"24", false}, Case{"12", true}}) {
        SCOPED_TRACE(c.size);
        test::FrameDriver driver(960, 480);
        App app = create_app({"mireldon"}, std::nullopt);
        app.font_size_text = c.size;
        handle_action(app, Action::ApplyFontSize);
        driver.frames(app, 2);
        const trace::Drawn* hint = nullptr;
        // The hint is matched by prefix because a cut hint no longer equals the full text; the
        // last match wins.
        for (const trace::Drawn& d : trace::frame)
            if (d.kind == trace::kind::label && d.text.starts_with("Ctrl+Z")) hint = &d;
        ASSERT_NE(hint, nullptr);
        const std::string_view whole = shortcut_hint;
        if (c.whole) {
            EXPECT_EQ(hint->text, whole);
        } else {
            ASSERT_TRUE(hint->text.ends_with("\u2026")) << hint->text;
            // The ellipsis is three bytes in UTF-8, so dropping three bytes leaves the kept
            // prefix.
            const std::string_view kept =
                std::string_view(hint->text).substr(0, hint->text.size() - 3);
            EXPECT_TRUE(whole.starts_with(kept)) << hint->text;
            // The cut falls between whole characters.
            const unsigned char next = static_cast<unsigned char>(whole[kept.size()]);
            // A byte with its top bits 10 is a UTF-8 continuation byte. The kept text must end
            // just before a lead byte, not inside a character.
            EXPECT_NE(next & 0xC0, 0x80) << hint->text;
        }
        draw_test::Box area;
        area.add(hint->min);
        // The area runs far past the window's right edge, so any hint ink beyond 960 is still
        // counted.
        area.add(ImVec2(2000, hint->max.y));
        const draw_test::Box ink = draw_test::text_ink_in(palette::text_secondary, area);
        ASSERT_FALSE(ink.empty());
        EXPECT_LE(ink.max.x, 960.0f);
        EXPECT_LE(hint->max.x, 960.0f);
    }
}

}  // namespace
}  // namespace mireldon

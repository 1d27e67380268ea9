// The grid's one-line cell texts: the preview, the shortening with "…", and the labels
// the body draws for them.
#include "ui/grid_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "grid_test_util.h"
#include "ui/grid_widths.h"

namespace mireldon {
namespace {

const std::string ellipsis = "…";

TEST(CellPreview, OneLineOfAtMostTheLimit) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string preview;
    };
    const std::vector<Case> cases = {
        {"", 256, ""},
        {"plain", 256, "plain"},
        {"a\tb", 256, "a b"},
        {"a\x01"
         "b\x1f"
         "c",
         256, "a b c"},
        {"a\nb", 256, "a↵b"},
        {"a\r\nb", 256, "a↵b"},
        {"\r\r\r", 256, ""},
        {"a\rb", 256, "ab"},
        {"\x7f\xc2\x85", 256, "\x7f\xc2\x85"},  // DEL and U+0085 are copied
        {"日本語テキスト", 3,
         "日本"
         "語"},
        {"abcdef", 3, "abc"},
        // CRs are not counted: the three letters still fit.
        {"\r\ra\rb\rc\rd", 3, "abc"},
        // A line end counts one, like any other character.
        {"ab\ncd", 3, "ab↵"},
        {std::string(300, 'x'), 256, std::string(256, 'x')},
        // A byte that starts no character shows as one replacement character.
        {"a\xff"
         "b",
         256,
         "a\xef\xbf\xbd"
         "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_preview_text(c.text, c.limit), c.preview) << c.text;
}

// Ten points per character, the mark included.
float ten_per_character(std::string_view t) {
    float w = 0;
    for (unsigned char ch : t)
        if ((ch & 0xC0) != 0x80) w += 10.0f;
    return w;
}

// A text shortened to an allowance, ten points per character.
struct ShortenCase {
    std::string text;
    float allowance;
    std::string shown;
};

template <typename Shorten>
void expect_shortened(Shorten shorten, const std::vector<ShortenCase>& cases) {
    for (const ShortenCase& c : cases)
        EXPECT_EQ(shorten(c.text, c.allowance, ten_per_character), c.shown)
            << c.text << " in " << c.allowance;
}

TEST(FitWithEllipsis, LongestPrefixThatFitsWithTheMark) {
    expect_shortened([](std::string_view t, float a,
                        const MeasureText& m) { return fit_with_ellipsis(t, a, m); },
                     {
                         {"abcde", 50, "abcde"},  // an exact fit keeps the whole text
                         {"abcde", 49, "abc…"},
                         {"abcde", 40, "abc…"},
                         {"abcde", 39, "ab…"},
                         {"abcde", 20, "a…"},
                         {"abcde", 19, "…"},  // not even the first character fits with the mark
                         {"abcde", 5, "…"},   // nor the mark alone: it is shown all the same
                         {"", 0, ""},
                         {"日本語テキスト", 45, "日本語…"},  // whole characters only
                         {"日本語テキスト", 70, "日本語テキスト"},
                     });
}

// The middle gives way: the first characters, one more of them where the count is odd.
TEST(ShortenInMiddle, KeepsBothEndsAroundTheMark) {
    expect_shortened(shorten_in_middle,
                     {
                         {"abcdefg", 70, "abcdefg"},  // an exact fit keeps the whole text
                         {"abcdefg", 69, "abc…fg"},   // the mark takes a character's room
                         {"abcdefg", 60, "abc…fg"},
                         {"abcdefg", 59, "ab…fg"},
                         {"abcdefg", 40, "ab…g"},
                         {"abcdefg", 20, "a…"},
                         {"abcdefg", 19, "…"},
                         {"", 0, ""},
                         {"商品一覧_最終版.csv", 80, "商品一覧…csv"},  // whole characters only
                     });
}

// The form from prefix widths chooses exactly as the form that measures each candidate.
TEST(FitWithEllipsis, PrefixWidthsChooseAsMeasuringDoes) {
    const std::vector<std::string> texts = {"abcde", "", "日本語テキスト", "a日b本c↵d", "x"};
    const auto per_char = [](std::string_view t) {
        float w = 0;
        for (unsigned char ch : t)
            if ((ch & 0xC0) != 0x80) w += ch < 0x80 ? 7.0f : 13.0f;
        return w;
    };
    for (const std::string& t : texts) {
        std::vector<float> prefixes{0};
        for (std::size_t i = 1; i <= t.size(); ++i)
            if (i == t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80)
                prefixes.push_back(per_char(t.substr(0, i)));
        for (float allowance = 0; allowance < 110; allowance += 1)
            EXPECT_EQ(fit_with_ellipsis(t, allowance, prefixes, per_char(ellipsis)),
                      fit_with_ellipsis(t, allowance, per_char))
                << t << " in " << allowance;
    }
}

TEST(FitWithEllipsis, PrefixWidthsAreTheToolkitsWidths) {
    test::FrameDriver driver;
    const std::string text = "Ab 0.9 日本語ｶﾀｶﾅ　全角 ↵ \U0001F4C2 \uE000 é…W";
    driver.frame([&] {
        for (float size : {12.0f, 13.0f, 24.0f}) {
            std::vector<float> prefixes;
            measure_grid_prefixes(driver.appearance(), text, size, prefixes);
            std::size_t k = 0;
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                    continue;
                ASSERT_LT(k, prefixes.size());
                EXPECT_EQ(prefixes[k],
                          measure_grid_text(driver.appearance(), text.substr(0, i), size))
                    << i << " at " << size;
                ++k;
            }
            EXPECT_EQ(k, prefixes.size());
        }
    });
}

// Real frames: the label drawn for one cell in a column of a given width. The widths
// here are whole points, as the hinted font's advances are.
struct LabelCase {
    const char* what;
    std::string text;
    float column_width;
    std::string label;
};

TEST(CellLabel, ShortenedToTheCellWidthLessTwelve) {
    const std::string cut300 = std::string(256, '.') + std::string(44, 'W');
    // Widths in the font as drawn: whole points, as the hinted font's advances are.
    struct Widths {
        float zero, dot, mark;
    };
    // The longest run of `ch` that fits with the mark.
    const auto run_with_mark = [](char ch, float each, float mark, float allowance) {
        return std::string(static_cast<std::size_t>((allowance - mark) / each), ch) + ellipsis;
    };
    const std::vector<std::function<LabelCase(const Widths&)>> cases = {
        [](const Widths& w) {
            return LabelCase{"an exact fit", std::string(20, '0'), 20 * w.zero + 12,
                             std::string(20, '0')};
        },
        [&](const Widths& w) {
            return LabelCase{"one point short", std::string(20, '0'), 20 * w.zero + 11,
                             run_with_mark('0', w.zero, w.mark, 20 * w.zero - 1)};
        },
        [&](const Widths& w) {
            return LabelCase{"300 characters cut to 256 before the test", cut300, 256 * w.dot + 12,
                             std::string(256, '.')};
        },
        [&](const Widths& w) {
            return LabelCase{"300 characters in a narrower column", cut300, 256 * w.dot + 11,
                             run_with_mark('.', w.dot, w.mark, 256 * w.dot - 1)};
        },
        [](const Widths&) {
            return LabelCase{"CRs only", "\r\r\r", 100, ""};
        },
        [](const Widths&) {
            return LabelCase{"an empty cell", "", 100, ""};
        },
        [](const Widths&) {
            return LabelCase{"controls and line ends",
                             "a\tb\x01"
                             "c\nd\r\ne",
                             300, "a b c↵d↵e"};
        },
    };
    for (const auto& make : cases) {
        fake::reset();
        test::FrameDriver driver;
        Widths w{};
        driver.frame([&] {
            w = {measure_grid_text(driver.appearance(), "0", 12),
                 measure_grid_text(driver.appearance(), ".", 12),
                 measure_grid_text(driver.appearance(), ellipsis, 12)};
            ASSERT_EQ(measure_grid_text(driver.appearance(), std::string(256, '.'), 12),
                      256 * w.dot);
        });
        ASSERT_EQ(std::floor(w.zero), w.zero) << "the font's advances are not whole points";
        const LabelCase c = make(w);
        App app = test::app_with_table({"h", "short"}, {{c.text, "x"}, {"y"}});
        app.column_widths = {c.column_width, 100};
        app.widths_dirty = false;
        driver.frames(app, 2);
        const auto labels = grid_test::texts(trace::kind::cell);
        // Row 0: the case's cell and "x"; row 1: "y" and the missing cell, shown empty.
        ASSERT_EQ(labels.size(), 4u) << c.what;
        EXPECT_EQ(labels[0], c.label) << c.what;
        EXPECT_EQ(labels[3], "") << c.what;
    }
}

}  // namespace
}  // namespace mireldon

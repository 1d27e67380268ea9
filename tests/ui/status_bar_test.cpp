// The status bar through real frames: its texts, their sizes and colours, and where they
// stand in the band.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "draw_data_util.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/appearance.h"
#include "ui/buttons.h"
#include "ui/palette.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

const std::string loaded_status =
    "ファイル：items.csv  ·  エンコード：UTF-8  ·  総行数：5（ヘッダー含む）";
const std::string suffix = "  ·  フィルター後の表示件数：";

App four_rows() {
    return test::app_with_table(
        {"code", "price"},
        {{"1", "100"}, {"2", ""}, {"3", " \u3000\t"}, {"4"}},  // no price cell: blank as well
        test::TableFile{});
}

// The last label drawn inside the status band.
const trace::Drawn* band_label(std::string_view text) {
    return trace::find(trace::kind::label, text);
}

TEST(StatusBar, TextsWithoutAndWithADocument) {
    test::FrameDriver d;
    App app = create_app({"mireldon"}, std::nullopt);
    d.frames(app, 2);
    EXPECT_NE(band_label("ファイルを開いていません"), nullptr);
    EXPECT_NE(band_label("0 行選択中"), nullptr);
    EXPECT_NE(trace::find(trace::kind::link, maker_site_host()), nullptr);

    app = four_rows();
    app.selected_rows = {0, 2};
    d.frame(app);
    EXPECT_NE(band_label(loaded_status), nullptr);
    EXPECT_NE(band_label("2 行選択中"), nullptr);
}

TEST(StatusBar, FilterCountFollowsTheFilter) {
    test::FrameDriver d;
    App app = four_rows();
    struct Case {
        std::optional<std::size_t> filter;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, loaded_status + suffix + "3 行"},
        {0, loaded_status + suffix + "0 行"},  // no code is blank
        {7, loaded_status + suffix + "4 行"},  // a column the header lacks: every row
        {std::nullopt, loaded_status},         // off again: the suffix goes
    };
    for (const Case& c : cases) {
        app.blank_filter = c.filter;
        d.frame(app);
        EXPECT_NE(band_label(c.text), nullptr) << c.text;
    }
    // Selected rows that the filter hides still count.
    app.blank_filter = 1;
    app.selected_rows = {0, 1};
    d.frame(app);
    EXPECT_NE(band_label("2 行選択中"), nullptr);
}

TEST(StatusBar, SizesAndPlaces) {
    for (float size : {12.0f, 20.0f}) {
        fake::reset();
        test::FrameDriver d;
        App app = create_app({"mireldon"}, std::nullopt);
        app.font_size = size;
        d.frames(app, 2);
        const trace::Drawn* text = band_label("ファイルを開いていません");
        const trace::Drawn* count = band_label("0 行選択中");
        const trace::Drawn* link = trace::find(trace::kind::link, maker_site_host());
        ASSERT_TRUE(text && count && link);
        EXPECT_EQ(text->size, size);
        EXPECT_EQ(count->size, size);
        EXPECT_EQ(link->size, size - 1.0f);
        EXPECT_EQ(text->color, palette::text_secondary);
        EXPECT_EQ(count->color, palette::text_secondary);
        EXPECT_EQ(link->color, palette::link_blue);

        // The band: 4 above, a row as high as interactive widgets, 4 below, inside the
        // panel's margins of 8 × 2; the row's items share its centre line.
        const trace::Drawn* band = trace::find(trace::kind::panel, "##status_panel");
        ASSERT_NE(band, nullptr);
        const float row_h = d.appearance().text.interact_min_height;
        EXPECT_FLOAT_EQ(band->max.y - band->min.y, 2 + 4 + row_h + 4 + 2);
        EXPECT_FLOAT_EQ(band->max.y, d.size().y);
        const float centre = band->min.y + 2 + 4 + row_h / 2;
        for (const trace::Drawn* item : {text, count, link})
            EXPECT_NEAR((item->min.y + item->max.y) / 2, centre, 0.5f) << item->text;
        EXPECT_FLOAT_EQ(text->min.x, 8 + 8);
        EXPECT_FLOAT_EQ(link->max.x, d.size().x - 8);
        EXPECT_FLOAT_EQ(link->min.x - count->max.x, 14);
    }
}

// Where the left text would run under the right part, it gives way with "…" and shows in
// full on hover; the right part keeps its place and its every character. The file's name
// gives way first, in its middle; the rest is cut at its end only when even it is too long.
TEST(StatusBar, TheLeftTextGivesWayToTheRightPart) {
    enum class Gives { Name, Parts };
    struct Case {
        ImVec2 window;
        float size;
        std::string file;
        std::optional<std::size_t> filter;
        Gives gives;
        std::string whole;  // where parts give way: the count that still shows whole
    };
    const std::string long_name =
        "2024年春夏コレクション_楽天市場_全商品一覧_在庫同期用_最終版_修正済み.csv";
    const std::vector<Case> cases = {
        {{1280, 760}, 24, long_name, std::nullopt, Gives::Name, ""},
        {{960, 480}, 12, long_name, std::nullopt, Gives::Name, ""},
        // Even without the name the rest is too long here: parts go from the left.
        {{960, 480}, 24, long_name, std::nullopt, Gives::Parts, "  ·  総行数：2（ヘッダー含む）"},
        {{1280, 760}, 24, "items.csv", 1, Gives::Parts, "  ·  フィルター後の表示件数：1 行"},
        {{960, 480}, 24, long_name, 1, Gives::Parts, "  ·  フィルター後の表示件数：1 行"},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(static_cast<int>(c.window.x)) + " at " +
                                  std::to_string(static_cast<int>(c.size)) + " " + c.file;
        fake::reset();
        test::FrameDriver d(c.window.x, c.window.y);
        App app = test::app_with_table({"code", "price"}, {{"1", ""}},
                                       test::TableFile{"/data/" + c.file});
        app.blank_filter = c.filter;
        app.selected_rows = {0};
        app.font_size_text = std::to_string(static_cast<int>(c.size));
        handle_action(app, Action::ApplyFontSize);
        d.frames(app, 3);
        std::string full = app.status_text;
        if (c.filter) full += suffix + "1 行";
        const trace::Drawn* count = band_label("1 行選択中");
        const trace::Drawn* link = trace::find(trace::kind::link, maker_site_host());
        ASSERT_TRUE(count && link) << where;
        EXPECT_FLOAT_EQ(link->max.x, c.window.x - 8);
        EXPECT_FLOAT_EQ(link->min.x - count->max.x, 14);
        EXPECT_EQ(band_label(full), nullptr) << where;  // not in full

        const trace::Drawn* band = trace::find(trace::kind::panel, "##status_panel");
        ASSERT_NE(band, nullptr);
        // Every grey glyph right of the 8 points before the count is the count's own.
        draw_test::Box right;
        right.add(ImVec2(count->min.x - 8, band->min.y));
        right.add(band->max);
        int in_right = 0;
        draw_test::Box left_ink;
        for (const draw_test::Box& q : draw_test::glyph_quads(
                 *toolkit::window_draw_list("##status_panel"), palette::text_secondary)) {
            if (q.overlaps(right))
                ++in_right;
            else
                left_ink.add(q);
        }
        EXPECT_EQ(in_right, draw_test::inked_characters("1 行選択中")) << where;
        EXPECT_EQ(
            static_cast<int>(draw_test::glyph_quads(*toolkit::window_draw_list("##status_panel"),
                                                    palette::link_blue)
                                 .size()),
            draw_test::inked_characters(maker_site_host()))
            << where;

        // The shortened text: the name's first and last characters around "…", the rest
        // whole; or, where the rest is too long too, "…" and the last whole parts.
        const trace::Drawn* shown = nullptr;
        for (const trace::Drawn& t : trace::frame)
            if (t.kind == trace::kind::label && t.min.y > band->min.y &&
                (t.text.starts_with("ファイル：") || t.text.starts_with("…")))
                shown = &t;
        ASSERT_NE(shown, nullptr) << where;
        const std::string head = "ファイル：";
        const std::string rest = full.substr(head.size() + c.file.size());
        if (c.gives == Gives::Name) {
            EXPECT_GT(left_ink.max.x, right.min.x - 2 * c.size) << where;  // the room is used
            ASSERT_TRUE(shown->text.starts_with(head)) << where;
            const std::string after_head = shown->text.substr(head.size());
            ASSERT_TRUE(after_head.ends_with(rest)) << where << ": " << shown->text;
            const std::string name = after_head.substr(0, after_head.size() - rest.size());
            const std::size_t mark = name.find("…");
            ASSERT_NE(mark, std::string::npos) << where;
            const std::string first = name.substr(0, mark), last = name.substr(mark + 3);
            EXPECT_TRUE(c.file.starts_with(first)) << where;
            EXPECT_TRUE(c.file.ends_with(last)) << where;
            const int kept_first = draw_test::inked_characters(first),
                      kept_last = draw_test::inked_characters(last);
            EXPECT_GE(kept_last, 1) << where;
            EXPECT_TRUE(kept_first == kept_last || kept_first == kept_last + 1) << where;
        } else {
            ASSERT_TRUE(shown->text.starts_with("…  ·  ")) << where << ": " << shown->text;
            const std::string parts = shown->text.substr(3);
            EXPECT_TRUE(rest.ends_with(parts)) << where << ": " << shown->text;
            EXPECT_TRUE(parts.ends_with(c.whole)) << where << ": " << shown->text;
        }

        // The whole text on hover.
        const ImVec2 at((shown->min.x + shown->max.x) / 2, (shown->min.y + shown->max.y) / 2);
        d.mouse_move(at);
        for (int i = 0; i < 60 && !trace::find(trace::kind::tooltip, full); ++i)
            d.frame(app, 0.05f);
        EXPECT_NE(trace::find(trace::kind::tooltip, full), nullptr) << where;
    }
}

// The name that gives way is the file's whole name, whatever it holds.
TEST(StatusBar, TheFilesNameIsFoundInTheStatusText) {
    struct Case {
        std::optional<std::string> path;
        std::string name;  // empty: nothing to shorten in the middle
    };
    const std::vector<Case> cases = {
        {"/data/items.csv", "items.csv"},
        {"/data/a  ·  エンコード：UTF-8  ·  b.csv", "a  ·  エンコード：UTF-8  ·  b.csv"},
        {"/data/..", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        App app = test::app_with_table({"a"}, {{"1"}});
        if (c.path) app.current_path = *c.path;
        update_status_line(app);
        const TextRange r = status_file_name_range(app.status_text);
        EXPECT_EQ(app.status_text.substr(r.begin, r.end - r.begin), c.name) << app.status_text;
    }
    // A text of another form names nothing.
    EXPECT_EQ(status_file_name_range("status").end, 0u);
}

TEST(StatusBar, TheLinkOpensTheMakersSite) {
    test::FrameDriver d;
    App app = create_app({"mireldon"}, std::nullopt);
    d.frames(app, 2);
    const trace::Drawn* link = trace::find(trace::kind::link, maker_site_host());
    ASSERT_NE(link, nullptr);
    d.click(app, ImVec2((link->min.x + link->max.x) / 2, (link->min.y + link->max.y) / 2));
    EXPECT_EQ(fake::state().opened_urls, std::vector<std::string>{std::string(maker_site_url())});
}

}  // namespace
}  // namespace mireldon

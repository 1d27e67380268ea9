// The status bar through real frames: its texts, their sizes and colours, and where they
// stand in the band.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/document.h"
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

void load_four(App& app) {
    LoadedDocument doc;
    doc.path = "/data/items.csv";
    doc.encoding = FileEncoding::Utf8;
    doc.header = {"code", "price"};
    doc.rows.push_back(Row::from_cells({"1", "100"}));
    doc.rows.push_back(Row::from_cells({"2", ""}));
    doc.rows.push_back(Row::from_cells({"3", " \u3000\t"}));
    doc.rows.push_back(Row::from_cells({"4"}));  // no price cell: blank as well
    apply_loaded_document(app, std::move(doc));
}

// The last label drawn inside the status band.
const trace::Drawn* band_label(std::string_view text) { return trace::find("label", text); }

TEST(StatusBar, TextsWithoutAndWithADocument) {
    fake::reset();
    test::FrameDriver d;
    App app = create_app(d.context(), {"mireldon"}, std::nullopt);
    d.frames(app, 2);
    EXPECT_NE(band_label("ファイルを開いていません"), nullptr);
    EXPECT_NE(band_label("0 行選択中"), nullptr);
    EXPECT_NE(trace::find("link", maker_site_host()), nullptr);

    load_four(app);
    app.selected_rows = {0, 2};
    d.frame(app);
    EXPECT_NE(band_label(loaded_status), nullptr);
    EXPECT_NE(band_label("2 行選択中"), nullptr);
}

TEST(StatusBar, FilterCountFollowsTheFilter) {
    fake::reset();
    test::FrameDriver d;
    App app = create_app(d.context(), {"mireldon"}, std::nullopt);
    load_four(app);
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
        App app = create_app(d.context(), {"mireldon"}, std::nullopt);
        app.font_size = size;
        d.frames(app, 2);
        const trace::Drawn* text = band_label("ファイルを開いていません");
        const trace::Drawn* count = band_label("0 行選択中");
        const trace::Drawn* link = trace::find("link", maker_site_host());
        ASSERT_TRUE(text && count && link);
        EXPECT_EQ(text->size, size);
        EXPECT_EQ(count->size, size);
        EXPECT_EQ(link->size, size - 1.0f);
        EXPECT_EQ(text->color, palette::text_secondary);
        EXPECT_EQ(count->color, palette::text_secondary);
        EXPECT_EQ(link->color, palette::link_blue);

        // The band: 4 above, a row as high as interactive widgets, 4 below, inside the
        // panel's margins of 8 × 2; the row's items share its centre line.
        ImGuiWindow* band = ImGui::FindWindowByName("##status_panel");
        ASSERT_NE(band, nullptr);
        const float row_h = text_styles().interact_min_height;
        EXPECT_FLOAT_EQ(band->Size.y, 2 + 4 + row_h + 4 + 2);
        EXPECT_FLOAT_EQ(band->Pos.y + band->Size.y, d.size().y);
        const float centre = band->Pos.y + 2 + 4 + row_h / 2;
        for (const trace::Drawn* item : {text, count, link})
            EXPECT_NEAR((item->min.y + item->max.y) / 2, centre, 0.5f) << item->text;
        EXPECT_FLOAT_EQ(text->min.x, 8 + 8);
        EXPECT_FLOAT_EQ(link->max.x, d.size().x - 8);
        EXPECT_FLOAT_EQ(link->min.x - count->max.x, 14);
    }
}

TEST(StatusBar, TheLinkOpensTheMakersSite) {
    fake::reset();
    test::FrameDriver d;
    App app = create_app(d.context(), {"mireldon"}, std::nullopt);
    d.frames(app, 2);
    const trace::Drawn* link = trace::find("link", maker_site_host());
    ASSERT_NE(link, nullptr);
    d.click(app, ImVec2((link->min.x + link->max.x) / 2, (link->min.y + link->max.y) / 2));
    EXPECT_EQ(fake::state().opened_urls, std::vector<std::string>{std::string(maker_site_url())});
}

}  // namespace
}  // namespace mireldon

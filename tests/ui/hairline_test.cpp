// The one-point lines of the window, measured from the draw data the toolkit hands to
// the renderer: each must cover exactly one row (or column) of pixels in its colour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/app.h"
#include "support/frame_driver.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

struct Box {
    float x0, y0, x1, y1;
};

// The bounding boxes of the triangle pairs whose every vertex has `color`.
std::vector<Box> solid_quads(ImU32 color) {
    std::vector<Box> out;
    ImDrawData* data = ImGui::GetDrawData();
    for (ImDrawList* list : data->CmdLists) {
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 6) {
                Box b{1e9f, 1e9f, -1e9f, -1e9f};
                bool all = true;
                for (unsigned k = 0; k < 6; ++k) {
                    const ImDrawVert& v =
                        list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + k]];
                    all = all && v.col == color;
                    b = {std::min(b.x0, v.pos.x), std::min(b.y0, v.pos.y), std::max(b.x1, v.pos.x),
                         std::max(b.y1, v.pos.y)};
                }
                if (all) out.push_back(b);
            }
        }
    }
    return out;
}

bool whole(float v) { return v == std::floor(v); }

TEST(Hairlines, BandLinesAndToolbarSeparatorsAreOnePixelInTheirColour) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 3);
    int wide = 0, separators = 0;
    for (const Box& b : solid_quads(palette::line_gray)) {
        const float w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (w >= 1000.0f) {  // a band's line across the window
            ++wide;
            EXPECT_EQ(h, 1.0f);
            EXPECT_TRUE(whole(b.y0)) << b.y0;
        } else if (h == 20.0f && w <= 2.0f) {  // a toolbar separator
            ++separators;
            EXPECT_EQ(w, 1.0f);
            EXPECT_TRUE(whole(b.x0)) << b.x0;
        }
    }
    // Under the toolbar band, under the second bar, above the status bar (the
    // toolbar's own frame line may coincide with its panel's).
    EXPECT_GE(wide, 3);
    EXPECT_EQ(separators, 2);
}

}  // namespace
}  // namespace mireldon

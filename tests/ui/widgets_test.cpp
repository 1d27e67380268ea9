// The ordinary widgets' look in each state, read from the draw data.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <string>

#include "support/frame_driver.h"
#include "ui/palette.h"

namespace mireldon {
namespace {

// Whether a vertex of `color` lies inside the rectangle (one pixel of slack).
bool drawn_in(ImVec2 min, ImVec2 max, ImU32 color) {
    // Looks only at the draw data of the frame just ended, so it is called after driver.frame; the
    // colour must match the packed ImU32 exactly, and the first matching vertex ends the search.
    for (ImDrawList* list : ImGui::GetDrawData()->CmdLists)
        for (const ImDrawVert& v : list->VtxBuffer)
            if (v.col == color && v.pos.x >= min.x - 1 && v.pos.x <= max.x + 1 &&
                v.pos.y >= min.y - 1 && v.pos.y <= max.y + 1)
                return true;
    return false;
}

struct Rect {
    ImVec2 min, max;
    ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// The window spans (20,20) to (420,320), so the mouse resting at (390,290) is inside it yet clear
// of the widget drawn at its top left.
void window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
}

TEST(Widgets, CheckBoxIdleHoveredAndPressed) {
    test::FrameDriver driver;
    bool value = false;
    Rect box;
    auto frame = [&] {
        driver.frame([&] {
            window([&] {
                check_box("##c", "ラベル", value, 13.0f);
                // The box is a square as wide as the 13-point font, measured from the item's
                // top-left corner, so the label to its right stays outside the rectangle tested.
                ImGui::PushFont(nullptr, 13.0f);
                const float side = ImGui::GetFontSize();
                ImGui::PopFont();
                box = {ImGui::GetItemRectMin(),
                       ImVec2(ImGui::GetItemRectMin().x + side, ImGui::GetItemRectMin().y + side)};
            });
        });
    };
    driver.mouse_move(ImVec2(390, 290));
    // Two frames per step: the first lays the widget out and records its box, the second draws it
    // in the state the mouse leaves it in.
    frame();
    frame();
    EXPECT_TRUE(drawn_in(box.min, box.max, palette::control_gray));
    EXPECT_FALSE(drawn_in(box.min, box.max, palette::accent_blue));
    driver.mouse_move(box.centre());
    frame();
    frame();
    EXPECT_TRUE(drawn_in(box.min, box.max, palette::white));
    EXPECT_TRUE(drawn_in(box.min, box.max, palette::accent_blue));  // the hover outline
    driver.mouse_button(0, true);
    frame();
    frame();
    EXPECT_TRUE(drawn_in(box.min, box.max, palette::pressed_blue));
    driver.mouse_button(0, false);
    // The click completes on release, which flips value from false to true.
    frame();
    EXPECT_TRUE(value);
}

TEST(Widgets, ComboBoxIdleOpenAndTheChosenEntry) {
    test::FrameDriver driver;
    Rect frame_rect;
    bool was_open = false;
    auto frame = [&] {
        driver.frame([&] {
            window([&] {
                ImGui::SetNextItemWidth(200);
                was_open = begin_combo_box("##c", "二番");
                if (was_open) {
                    ImGui::Selectable("一番", false);
                    ImGui::EndCombo();
                }
                frame_rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            });
        });
    };
    driver.mouse_move(ImVec2(390, 290));
    frame();
    frame();
    ASSERT_FALSE(was_open);
    // Kept from the closed state, since frame_rect is rewritten every frame; the open look is
    // checked over this same rectangle.
    const Rect closed = frame_rect;
    EXPECT_TRUE(drawn_in(closed.min, closed.max, palette::control_gray));
    driver.mouse_move(closed.centre());
    frame();
    driver.mouse_button(0, true);
    frame();
    driver.mouse_button(0, false);
    frame();
    // One more frame after the release before was_open is read.
    frame();
    ASSERT_TRUE(was_open);
    // Open: white fill and the accent outline.
    EXPECT_TRUE(drawn_in(closed.min, closed.max, palette::accent_blue));
    EXPECT_TRUE(drawn_in(closed.min, closed.max, palette::white));
    EXPECT_FALSE(drawn_in(closed.min, closed.max, palette::control_gray));
}

TEST(Widgets, TextFieldOutlineFollowsHover) {
    test::FrameDriver driver;
    char buf[16] = "abc";
    Rect r;
    auto frame = [&] {
        driver.frame([&] {
            window([&] {
                ImGui::InputText("##t", buf, sizeof buf);
                // Called with no arguments right after InputText; r is read afterwards and covers
                // the field.
                text_field_outline();
                r = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            });
        });
    };
    driver.mouse_move(ImVec2(390, 290));
    frame();
    frame();
    EXPECT_FALSE(drawn_in(r.min, r.max, palette::accent_blue));
    driver.mouse_move(r.centre());
    frame();
    frame();
    EXPECT_TRUE(drawn_in(r.min, r.max, palette::accent_blue));
    // Clicked into: the field has the keyboard, its outline is the white selection stroke.
    driver.mouse_button(0, true);
    frame();
    driver.mouse_button(0, false);
    frame();
    frame();
    // The mouse has not moved, so hover alone would still give accent blue; its absence shows that
    // keyboard focus takes precedence over hover.
    EXPECT_FALSE(drawn_in(r.min, r.max, palette::accent_blue));
    EXPECT_TRUE(drawn_in(r.min, r.max, palette::white));
}

}  // namespace
}  // namespace mireldon

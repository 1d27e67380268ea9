// The grid's pointer facts of a frame, from synthetic pointer input in real frames.
#include "ui/grid_pointer.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "grid_test_util.h"

namespace mireldon {
namespace {

// A frame whose only work is to read the facts.
struct Pointer {
    test::FrameDriver driver;
    App app;

    // Reads the facts from inside the frame callback, since grid_pointer_input runs while the
    // driver builds a frame, and copies them out by reference capture. dt moves the clock forward,
    // which the slow-click and long-press cases rely on. ctrl and shift go straight into
    // grid_pointer_input, not through the driver.
    GridPointerInput frame(float dt = 1.0f / 60.0f, bool ctrl = false, bool shift = false) {
        GridPointerInput in;
        driver.frame([&] { in = grid_pointer_input(app, ctrl, shift); }, dt);
        return in;
    }
    // Each event is followed by exactly one frame, so a press and its release land in separate
    // frames. Only the frame that holds the release reports primary_released.
    GridPointerInput move(ImVec2 p) {
        driver.mouse_move(p);
        return frame();
    }
    GridPointerInput button(int b, bool down, float dt = 1.0f / 60.0f) {
        driver.mouse_button(b, down);
        return frame(dt);
    }
};

const ImVec2 at(200.0f, 300.0f);

TEST(GridPointer, ClicksDoubleClicksAndTripleClicks) {
    Pointer p;
    GridPointerInput in = p.move(at);
    EXPECT_FALSE(in.primary_released);
    ASSERT_TRUE(in.pointer_pos.has_value());
    EXPECT_EQ(in.pointer_pos->x, at.x);
    EXPECT_EQ(in.pointer_pos->y, at.y);

    in = p.button(0, true);
    EXPECT_FALSE(in.primary_released);
    EXPECT_FALSE(in.decidedly_dragging);  // a frame with a press never drags
    in = p.button(0, false);
    EXPECT_TRUE(in.primary_released);
    EXPECT_FALSE(in.double_clicked);
    EXPECT_FALSE(in.decidedly_dragging);
    EXPECT_FALSE(p.frame().primary_released);  // one frame only

    // The second press comes one frame after the first release, at the same point, so it is inside
    // both the delay and the distance.
    p.button(0, true);
    in = p.button(0, false);
    EXPECT_TRUE(in.primary_released);
    EXPECT_TRUE(in.double_clicked);

    // The third click of a series is no double click.
    p.button(0, true);
    in = p.button(0, false);
    EXPECT_TRUE(in.primary_released);
    EXPECT_FALSE(in.double_clicked);
}

TEST(GridPointer, TheSecondPressMayLieWithinTheClickDistance) {
    struct Case {
        float apart;  // points between the two presses
        bool double_clicked;
    };
    // The cases step across the click distance: 9.5 points apart still pairs the clicks, and 11
    // does not. fake::reset runs first so each case starts from fresh fake state, and one case's
    // clicks cannot pair with another's.
    for (const Case& c : {Case{0, true}, Case{8, true}, Case{9.5f, true}, Case{11, false}}) {
        fake::reset();
        Pointer p;
        p.move(at);
        p.button(0, true);
        p.button(0, false);
        // The move gets a frame of its own before the second press, so that press is recorded at
        // the shifted point.
        p.move(ImVec2(at.x + c.apart, at.y));
        p.button(0, true);
        const GridPointerInput in = p.button(0, false);
        EXPECT_TRUE(in.primary_released) << c.apart;
        EXPECT_EQ(in.double_clicked, c.double_clicked) << c.apart;
    }
}

TEST(GridPointer, SlowSecondClickIsNoDoubleClick) {
    Pointer p;
    p.move(at);
    p.button(0, true);
    p.button(0, false);
    p.frame(0.6f);  // longer than the double-click delay
    // The 0.6-second frame lies between the first release and the second press.
    p.button(0, true);
    const GridPointerInput in = p.button(0, false);
    EXPECT_TRUE(in.primary_released);
    EXPECT_FALSE(in.double_clicked);
}

TEST(GridPointer, DragsAreDecidedByDistanceOrDuration) {
    struct Case {
        const char* what;
        float moved;     // points away from the press while held
        float held_for;  // seconds the button is held
        bool dragging;   // while held and at the release
    };
    const std::vector<Case> cases = {
        {"a still press", 0.0f, 0.1f, false},
        {"a move within the click distance", 10.0f, 0.1f, false},
        {"a move beyond the click distance", 11.0f, 0.1f, true},
        {"a long press", 0.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        fake::reset();
        Pointer p;
        p.move(at);
        p.button(0, true);
        // The move is fed without a frame of its own, so the move and the held time fall in the
        // single frame that is read as held.
        p.driver.mouse_move(ImVec2(at.x + c.moved, at.y));
        // held_for is this frame's dt. For a long press, 0 points and 1.0 s, duration alone must
        // decide the drag.
        const GridPointerInput held = p.frame(c.held_for);
        EXPECT_EQ(held.decidedly_dragging, c.dragging) << c.what;
        EXPECT_FALSE(held.primary_released) << c.what;
        const GridPointerInput released = p.button(0, false);
        EXPECT_TRUE(released.primary_released) << c.what;
        // The release frame still reports the drag that was decided while the button was held.
        EXPECT_EQ(released.decidedly_dragging, c.dragging) << c.what;
        EXPECT_FALSE(released.double_clicked) << c.what;
        EXPECT_FALSE(p.frame().decidedly_dragging) << c.what;  // nothing held any more
    }
}

TEST(GridPointer, SecondaryReleaseAndModifiers) {
    Pointer p;
    p.move(at);
    p.button(1, true);
    GridPointerInput in = p.button(1, false, 1.0f / 60.0f);
    EXPECT_TRUE(in.secondary_released);
    EXPECT_FALSE(in.primary_released);
    EXPECT_FALSE(in.double_clicked);
    in = p.frame(1.0f / 60.0f, true, false);
    EXPECT_TRUE(in.ctrl_or_command);
    EXPECT_FALSE(in.shift_held);
}

TEST(GridPointer, NoPositionOnceThePointerHasLeft) {
    Pointer p;
    p.move(at);
    // -FLT_MAX on both axes is the Dear ImGui value for no mouse position, so pointer_pos becomes
    // empty.
    EXPECT_FALSE(p.move(ImVec2(-FLT_MAX, -FLT_MAX)).pointer_pos.has_value());
}

TEST(GridPointer, BlankWhileADialogOrTheEditorWindowIsOpen) {
    struct Case {
        const char* what;
        void (*open)(App&);
    };
    const std::vector<Case> cases = {
        {"search", [](App& a) { a.show_search = true; }},
        {"columns", [](App& a) { a.show_columns_dialog = true; }},
        {"blank filter", [](App& a) { a.show_blank_filter = true; }},
        {"about", [](App& a) { a.show_about = true; }},
        {"cell editor window", [](App& a) { a.editor_edit = CellEdit{}; }},
    };
    for (const Case& c : cases) {
        fake::reset();
        Pointer p;
        // The flag is set before any frame, so every frame of the case sees the dialog or window.
        c.open(p.app);
        p.move(at);
        p.button(0, true);
        p.button(0, false);
        p.button(0, true);
        // The second release is fed without a frame. It is then read in the one frame that also
        // passes ctrl and shift, so that frame carries both the would-be double click and the
        // modifiers.
        p.driver.mouse_button(0, false);
        const GridPointerInput in = p.frame(1.0f / 60.0f, true, true);
        EXPECT_FALSE(in.primary_released) << c.what;
        EXPECT_FALSE(in.double_clicked) << c.what;
        EXPECT_FALSE(in.decidedly_dragging) << c.what;
        EXPECT_FALSE(in.pointer_pos.has_value()) << c.what;
        // The modifiers are read whether or not a dialog is open.
        EXPECT_TRUE(in.ctrl_or_command) << c.what;
        EXPECT_TRUE(in.shift_held) << c.what;
        p.button(1, true);
        // A secondary release is blanked too.
        EXPECT_FALSE(p.button(1, false).secondary_released) << c.what;
    }
    // The in-grid editor alone blocks nothing.
    Pointer p;
    // inline_edit is set on its own here, so a plain click still counts as released.
    p.app.inline_edit = CellEdit{};
    p.move(at);
    p.button(0, true);
    EXPECT_TRUE(p.button(0, false).primary_released);
}

}  // namespace
}  // namespace mireldon

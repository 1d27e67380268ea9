// Input around blocking dialogs and boxes: after one, the toolkit sees the pointer
// and the keys as they really are, and nothing queued before it counts again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/load.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

ImVec2 centre_of(const char* label) {
    const trace::Drawn* d = trace::find(trace::kind::button, label);
    EXPECT_NE(d, nullptr) << label;
    if (!d) return ImVec2(-1, -1);
    return ImVec2((d->min.x + d->max.x) / 2, (d->min.y + d->max.y) / 2);
}

App app_with_a_table(test::FrameDriver& driver) {
    App app = test::app_with_table({"a"}, {}, test::TableFile{"/data/a.csv"});
    driver.frames(app, 2);
    return app;
}

// "ヘルプ" is pressed, a box comes up (a load fails) and the button is let go in it.
// Afterwards the button is up for the toolkit, the press does not become a click,
// and the next click, on "🔍  検索", is not lost.
TEST(DialogInput, AButtonLetGoDuringABoxIsUpAfterIt) {
    test::FrameDriver driver;
    App app = app_with_a_table(driver);
    const ImVec2 help = centre_of("ヘルプ"), search = centre_of("🔍  検索");
    driver.mouse_move(help);
    driver.frame(app);
    driver.mouse_button(0, true);
    driver.frame(app);
    ASSERT_TRUE(ImGui::IsMouseDown(0));

    fake::state().input_after_block = platform::InputNow{help, 0, true};  // Ctrl still held
    start_load(app, "/nonexistent/folder/items.csv");
    for (int i = 0; i < 400 && fake::state().boxes.empty(); ++i) {
        driver.frame(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].title, "読み込みに失敗しました");
    driver.frames(app, 2);
    EXPECT_FALSE(ImGui::IsMouseDown(0));
    EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
    EXPECT_FALSE(app.show_about);

    fake::state().input_after_block.reset();
    driver.key(ImGuiMod_Ctrl, false);
    driver.click(app, search);
    driver.frame(app);
    EXPECT_TRUE(app.show_search);
    EXPECT_FALSE(app.show_about);
}

// Two clicks on "📂  開く" reach the toolkit in one go: the first opens the dialog,
// and the second, queued before the dialog, does not open it a second time.
TEST(DialogInput, AClickQueuedBeforeADialogDoesNotOpenItAgain) {
    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    driver.frames(app, 2);
    const ImVec2 open = centre_of("📂  開く");
    fake::state().input_after_block = platform::InputNow{open};
    driver.mouse_move(open);
    driver.frame(app);
    for (bool down : {true, false, true, false}) driver.mouse_button(0, down);
    driver.frames(app, 8);
    EXPECT_EQ(fake::state().dialogs.size(), 1u);
    // A click after the dialog opens it again.
    driver.click(app, open);
    EXPECT_EQ(fake::state().dialogs.size(), 2u);
}

}  // namespace
}  // namespace mireldon

// The save-as dialog opens where the open file lies, with its name suggested.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/handle_action.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"

namespace mireldon {
namespace {

// The four cases cover an absolute path, which starts in its parent folder; two relative paths,
// which are resolved against the working directory first, so "sub/items.csv" starts in here /
// "sub"; and no file at all, which leaves the start folder empty and suggests export.csv.
TEST(SaveDialog, StartsInTheOpenFilesFolderWithItsName) {
    struct Case {
        std::optional<std::filesystem::path> current;
        std::filesystem::path folder;  // empty: the system's choice
        const char* name;
    };
    const auto here = std::filesystem::current_path();
    for (const Case& c :
         {Case{"/data/shop/items.csv", "/data/shop", "items.csv"},
          Case{"items.csv", here, "items.csv"}, Case{"sub/items.csv", here / "sub", "items.csv"},
          Case{std::nullopt, {}, "export.csv"}}) {
        SCOPED_TRACE(c.current ? c.current->string() : "no file");
        fake::reset();
        App app = test::app_with_table({"a"}, {}, test::TableFile{c.current.value_or("")});
        // Set after building, so the case's optional is what the dialog reads, nullopt included,
        // while the table still exists to be saved.
        app.current_path = c.current;
        handle_action(app, Action::SaveAs);
        // ASSERT ends this case before dialogs[0] is read when no dialog was recorded.
        ASSERT_EQ(fake::state().dialogs.size(), 1u);
        EXPECT_TRUE(fake::state().dialogs[0].save);
        EXPECT_EQ(fake::state().dialogs[0].dialog.start_folder, c.folder);
        EXPECT_EQ(fake::state().dialogs[0].dialog.suggested_name, c.name);
    }
}

// The open dialog keeps the system's own start folder.
TEST(SaveDialog, OpenDialogHasNoStartFolder) {
    App app;
    app.current_path = "/data/shop/items.csv";
    handle_action(app, Action::Open);
    ASSERT_EQ(fake::state().dialogs.size(), 1u);
    EXPECT_TRUE(fake::state().dialogs[0].dialog.start_folder.empty());
}

}  // namespace
}  // namespace mireldon

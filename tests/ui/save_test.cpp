// The save flow through the dispatcher: boxes, dialogs and where they start, messages and
// the files written.
#include "app/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/app.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "csv_io/load_worker.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

using test::read_file;

using test::TempDir;

// Saving as asks for the next frame at once, and writes at its start.
void save_as(App& app) {
    handle_action(app, Action::SaveAs);
    // held_save_as is set only when the dialog returned a target, and the write then waits for the
    // next frame.
    if (app.held_save_as) {
        EXPECT_EQ(app.repaint_after, 0.0);
    }
    // Runs the held write as the next frame's start would. It is also called after refusals, when
    // no dialog answer was queued.
    save_held_target(app);
}

TEST(SaveFlow, SaveWritesOverTheCurrentFileWithProtection) {
    TempDir dir;
    auto path = dir.path() / "items.csv";
    // The old text gives the overwrite something to replace.
    std::ofstream(path) << "old";
    App app = test::app_with_table({"品番", "価格"}, {{"0123", "1,000"}},
                                   test::TableFile{path, FileEncoding::Utf8});
    handle_action(app, Action::Save);
    // With a known path and encoding, Save writes straight away, with no dialog and no box.
    EXPECT_TRUE(fake::state().boxes.empty());
    EXPECT_TRUE(fake::state().dialogs.empty());
    // Every field is quoted. "0123" is written with a leading TAB, while "1,000" and the headers
    // are written as they stand.
    EXPECT_EQ(read_file(path), "\"品番\",\"価格\"\n\"\t0123\",\"1,000\"\n");
    EXPECT_EQ(app.toast_text, "保存しました（エンコード：UTF-8）");
    EXPECT_EQ(app.rows[0][0], "0123");  // the grid keeps the text without the TAB
}

TEST(SaveFlow, ShiftJisDropsWhatItCannotWriteAndSaysSo) {
    TempDir dir;
    auto path = dir.path() / "sjis.csv";
    // The emoji has no CP932 form, so only ソ and ン reach the file.
    App app =
        test::app_with_table({"名前"}, {{"ソ😀ン"}}, test::TableFile{path, FileEncoding::ShiftJis});
    handle_action(app, Action::Save);
    EXPECT_EQ(read_file(path), "\"\x96\xBC\x91O\"\n\"\x83\x5C\x83\x93\"\n");  // 名前, ソン
    // Dropping characters adds the notice after the usual saved message.
    EXPECT_EQ(app.toast_text,
              "保存しました（エンコード：Shift-"
              "JIS（CP932））。注意：エンコードできない一部の文字は自動的に削除されました。");
    // The dropped character stays in the grid; only the written bytes lose it.
    EXPECT_EQ(app.rows[0][0], "ソ😀ン");
}

// Pasted bytes that are not UTF-8 no longer stop every later save: the cell holds
// U+FFFD, which UTF-8 writes and Shift_JIS drops with the notice.
TEST(SaveFlow, TextPastedFromBrokenBytesCanBeSaved) {
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        fake::reset();
        TempDir dir;
        auto path = dir.path() / "pasted.csv";
        App app = test::app_with_table({"h"}, {{"x"}}, test::TableFile{path, enc});
        // With row 0 selected, PasteText has a row to paste into.
        app.selected_rows = {0};
        fake::state().clipboard =
            "ab\xFF\xFE"
            "cd\xC3";
        handle_action(app, Action::PasteText);
        handle_action(app, Action::Save);
        EXPECT_TRUE(fake::state().boxes.empty());
        if (enc == FileEncoding::Utf8) {
            EXPECT_EQ(read_file(path), "\"h\"\n\"ab\uFFFD\uFFFDcd\uFFFD\"\n");
            EXPECT_EQ(app.toast_text, "保存しました（エンコード：UTF-8）");
        } else {
            // Shift_JIS drops all three U+FFFD, so only the readable letters stay.
            EXPECT_EQ(read_file(path), "\"h\"\n\"abcd\"\n");
            EXPECT_TRUE(app.toast_text->ends_with(
                "。注意：エンコードできない一部の文字は自動的に削除されました。"));
        }
    }
}

// The mark a spreadsheet needs to see UTF-8 stays through a load and a save.
TEST(SaveFlow, AUtf8FileWithAByteOrderMarkIsSavedWithIt) {
    for (bool bom : {true, false}) {
        fake::reset();
        TempDir dir;
        auto path = dir.path() / "bom.csv";
        // Each pass writes the same content with and without the mark, so the test can tell what
        // the load found.
        std::string mark = bom ? "\xEF\xBB\xBF" : "";
        std::ofstream(path, std::ios::binary) << mark << "品番\n0123\n";
        auto [tx, rx] = make_channel<LoadMessage>();
        // load_worker runs on this thread, so its messages are already in the channel when the
        // loop below reads them.
        load_worker(std::move(tx), path);
        std::optional<LoadMessage> m;
        // Progress messages are thrown away until the Done one. If the channel runs dry first, the
        // ASSERT below fails because no Done message was kept.
        while (rx.try_recv(m) == RecvStatus::Message && m->kind != LoadMessage::Kind::Done)
            m.reset();
        ASSERT_TRUE(m && m->done && std::holds_alternative<LoadedDocument>(*m->done));
        App app;
        apply_loaded_document(app, std::get<LoadedDocument>(std::move(*m->done)));
        EXPECT_EQ(app.utf8_bom, bom);
        handle_action(app, Action::Save);
        // The mark is written back only when the load found one, and "0123" gains the TAB as in
        // the first test.
        EXPECT_EQ(read_file(path), mark + "\"品番\"\n\"\t0123\"\n");
        // Saving as keeps it too: it belongs to the table.
        fake::state().dialog_answers.push_back(dir.path() / "copy.csv");
        save_as(app);
        EXPECT_EQ(read_file(dir.path() / "copy.csv"), mark + "\"品番\"\n\"\t0123\"\n");
    }
}

TEST(SaveFlow, Utf8NeverGetsTheNote) {
    TempDir dir;
    App app = test::app_with_table({"名前"}, {{"😀"}},
                                   test::TableFile{dir.path() / "u.csv", FileEncoding::Utf8});
    handle_action(app, Action::Save);
    EXPECT_EQ(app.toast_text, "保存しました（エンコード：UTF-8）");
}

TEST(SaveFlow, OpenEditsAreWrittenBackWithOneSnapshotEvenWhenSaveAsIsCancelled) {
    for (Action action : {Action::Save, Action::SaveAs}) {
        fake::reset();
        TempDir dir;
        auto path = dir.path() / "e.csv";
        App app = test::app_with_table({"a"}, {{"old"}}, test::TableFile{path, FileEncoding::Utf8});
        // An inline edit still open at save time is committed before the save goes on.
        app.inline_edit = CellEdit{"new", "old", 0, 0, false};
        // For SaveAs no dialog answer is queued, so the dialog comes back empty and nothing is
        // written.
        handle_action(app, action);
        EXPECT_FALSE(app.inline_edit.has_value());
        EXPECT_EQ(app.rows[0][0], "new");
        // The count is the same after Save and after the cancelled SaveAs, so the edit is recorded
        // once whichever action runs.
        EXPECT_EQ(app.history.entries.size(), 2u);
        if (action == Action::Save)
            EXPECT_EQ(read_file(path), "\"a\"\n\"new\"\n");
        else
            EXPECT_FALSE(std::filesystem::exists(path));  // the dialog was cancelled
    }
}

TEST(SaveFlow, RefusalsBeforeAnythingIsLoaded) {
    App app;
    handle_action(app, Action::Save);
    save_as(app);
    ASSERT_EQ(fake::state().boxes.size(), 2u);
    for (const auto& box : fake::state().boxes) {
        EXPECT_EQ(box.title, "警告");
        EXPECT_EQ(box.text, "保存するデータがありません！");
        EXPECT_EQ(box.level, platform::BoxLevel::Warning);
    }
    EXPECT_TRUE(fake::state().dialogs.empty());
    fake::reset();
    // With a header but no encoding from a load, Save passes the empty-data check and stops at the
    // encoding check.
    app.header = {"a"};
    handle_action(app, Action::Save);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text,
              "ファイルのエンコードが不明です。CSVを開き直してから保存してください。");
}

TEST(SaveFlow, SaveAsSuggestionsAndTheNewName) {
    struct Case {
        const char* current;
        const char* suggested;
    };
    // The last part of "/data/.." is "..", which is not used as a name, so export.csv is
    // suggested.
    for (const Case& c : {Case{"/data/items.csv", "items.csv"}, Case{"/data/..", "export.csv"}}) {
        fake::reset();
        App app =
            test::app_with_table({"a"}, {{"1"}}, test::TableFile{c.current, FileEncoding::Utf8});
        save_as(app);
        ASSERT_EQ(fake::state().dialogs.size(), 1u);
        EXPECT_TRUE(fake::state().dialogs[0].save);
        EXPECT_EQ(fake::state().dialogs[0].dialog.suggested_name, c.suggested);
        ASSERT_EQ(fake::state().dialogs[0].dialog.filters.size(), 1u);
        EXPECT_EQ(fake::state().dialogs[0].dialog.filters[0].name, "CSVファイル");
    }
    fake::reset();
    TempDir dir;
    // The file was loaded as Shift_JIS, and save-as keeps that encoding for the new file.
    App app = test::app_with_table({"a"}, {{"1"}},
                                   test::TableFile{dir.path() / "old.csv", FileEncoding::ShiftJis});
    fake::state().dialog_answers.push_back(dir.path() / "new.csv");
    save_as(app);
    EXPECT_EQ(app.toast_text,
              "「new.csv」に名前を付けて保存しました（エンコード：Shift-JIS（CP932））");
    // A successful save-as makes the new file the current one.
    EXPECT_EQ(app.current_path, dir.path() / "new.csv");
    EXPECT_EQ(app.encoding, FileEncoding::ShiftJis);
    // The total of 2 is the header plus the one data row.
    EXPECT_EQ(app.status_text,
              "ファイル：new.csv  ·  エンコード：Shift-JIS（CP932）  ·  総行数：2（ヘッダー含む）");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "new.csv"));
}

TEST(SaveFlow, FailuresKeepThePathTheStatusAndTheOldFile) {
    TempDir dir;
    // In one case the target's folder does not exist; in the other the target is itself a folder.
    // Both give the "cannot create" message with the target path.
    std::filesystem::create_directories(dir.path() / "a-folder");
    struct Case {
        std::filesystem::path target;
        std::string box_text;
    };
    const std::vector<Case> cases = {
        {dir.path() / "missing" / "x.csv",
         "CSVファイルの保存に失敗しました：ファイルを作成できません " +
             (dir.path() / "missing" / "x.csv").string()},
        {dir.path() / "a-folder", "CSVファイルの保存に失敗しました：ファイルを作成できません " +
                                      (dir.path() / "a-folder").string()},
    };
    for (const Case& c : cases) {
        fake::reset();
        auto original = dir.path() / "orig.csv";
        std::ofstream(original) << "keep me";
        App app =
            test::app_with_table({"a"}, {{"1"}}, test::TableFile{original, FileEncoding::Utf8});
        std::string status = app.status_text;
        fake::state().dialog_answers.push_back(c.target);
        save_as(app);
        // The target is streamed in so a failing case shows which path it was.
        ASSERT_EQ(fake::state().boxes.size(), 1u) << c.target;
        EXPECT_EQ(fake::state().boxes[0].title, "エラー");
        EXPECT_EQ(fake::state().boxes[0].level, platform::BoxLevel::Error);
        EXPECT_EQ(fake::state().boxes[0].text, c.box_text);
        EXPECT_EQ(app.current_path, original);
        EXPECT_EQ(app.status_text, status);
        EXPECT_FALSE(app.toast_text.has_value());
        EXPECT_EQ(read_file(original), "keep me");
        // Trying to write over the folder path leaves the folder in place.
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a-folder"));
    }
}

// The same file open twice (two windows): while one save of it runs, holding its lock, a
// save from the other fails at once with an error box and changes nothing.
TEST(SaveFlow, SaveWhileAnotherSaveOfTheFileRunsFailsAndChangesNothing) {
    TempDir dir;
    auto path = dir.path() / "items.csv";
    std::ofstream(path) << "being saved";
    // An exclusive flock on a separate descriptor plays the other window's running save. The save
    // below must find the lock taken and give up without waiting.
    int running = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    App app = test::app_with_table({"a"}, {{"1"}}, test::TableFile{path, FileEncoding::Utf8});
    std::string status = app.status_text;
    handle_action(app, Action::Save);
    ::close(running);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].title, "エラー");
    EXPECT_EQ(fake::state().boxes[0].level, platform::BoxLevel::Error);
    EXPECT_EQ(fake::state().boxes[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(fake::state().boxes[0].text,
              "CSVファイルの保存に失敗しました：このファイルの別の保存が実行中です。"
              "その保存が終わってから、もう一度保存してください。");
    EXPECT_EQ(read_file(path), "being saved");
    EXPECT_EQ(app.status_text, status);
    EXPECT_FALSE(app.toast_text.has_value());
    // Only items.csv is in the folder, so the refused save left no extra file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Once it has ended, saving works again.
    handle_action(app, Action::Save);
    // The count is still one: the second save, run after the lock was released by close, raised no
    // new box.
    EXPECT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(read_file(path), "\"a\"\n\"1\"\n");
}

// Through real frames: the frame in which the save dialog closed is drawn and ended
// (so the window shows nothing of the dialog) before the file is written.
TEST(SaveFlow, SaveAsWritesOnlyAfterAFrameWithoutTheDialog) {
    TempDir dir;
    test::FrameDriver driver;
    App app = test::app_with_table({"a"}, {{"1"}}, test::TableFile{dir.path() / "old.csv"});
    // The first frame draws the table before any action is queued.
    driver.frame(app);
    const auto target = dir.path() / "new.csv";
    fake::state().dialog_answers.push_back(target);
    app.actions.push_back(Action::SaveAs);
    // This frame opens the dialog and takes the answer, but only holds the target.
    driver.frame(app);
    ASSERT_EQ(fake::state().dialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(app.repaint_after, 0.0);  // the next frame comes at once, without input
    // The third frame writes at its start, after a frame drawn without the dialog.
    driver.frame(app);
    EXPECT_EQ(read_file(target), "\"a\"\n\"1\"\n");
    EXPECT_EQ(app.toast_text, "「new.csv」に名前を付けて保存しました（エンコード：UTF-8）");
}

// The save-as dialog opens where the open file lies, with its name suggested.
TEST(SaveDialog, StartsInTheOpenFilesFolderWithItsName) {
    struct Case {
        std::optional<std::filesystem::path> current;
        std::filesystem::path folder;  // empty: the system's choice
        const char* name;
    };
    // Relative cases are resolved against the working directory, so the expected folders are built
    // from it.
    const auto here = std::filesystem::current_path();
    for (const Case& c :
         {Case{"/data/shop/items.csv", "/data/shop", "items.csv"},
          Case{"items.csv", here, "items.csv"}, Case{"sub/items.csv", here / "sub", "items.csv"},
          Case{std::nullopt, {}, "export.csv"}}) {
        SCOPED_TRACE(c.current ? c.current->string() : "no file");
        fake::reset();
        // With no file, an empty path is given to the builder, and the next line clears
        // current_path.
        App app = test::app_with_table({"a"}, {}, test::TableFile{c.current.value_or("")});
        app.current_path = c.current;
        handle_action(app, Action::SaveAs);
        ASSERT_EQ(fake::state().dialogs.size(), 1u);
        EXPECT_TRUE(fake::state().dialogs[0].save);
        // An empty expected folder means the dialog is left to start wherever the system chooses.
        EXPECT_EQ(fake::state().dialogs[0].dialog.start_folder, c.folder);
        EXPECT_EQ(fake::state().dialogs[0].dialog.suggested_name, c.name);
    }
}

// The open dialog keeps the system's own start folder.
TEST(SaveDialog, OpenDialogHasNoStartFolder) {
    App app;
    app.current_path = "/data/shop/items.csv";
    // A current file is set, yet the open dialog still records no start folder.
    handle_action(app, Action::Open);
    ASSERT_EQ(fake::state().dialogs.size(), 1u);
    EXPECT_TRUE(fake::state().dialogs[0].dialog.start_folder.empty());
}

}  // namespace
}  // namespace mireldon

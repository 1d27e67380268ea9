// Loading a file through the whole program: start-up arguments, the background
// load, installing the table and the status line.
#include "app/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "app/search_state.h"
#include "csv_io/file_replace.h"
#include "support/child_process.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

using test::TempDir;

// A one-column file: its header, then `rows` rows of `prefix` and the row number.
std::string numbered_rows(const std::string& header, int rows, const std::string& prefix) {
    std::string text = header + "\n";
    for (int i = 0; i < rows; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
}

// Frames until the load has ended (bounded, so a hang fails instead of blocking).
void finish_load(test::FrameDriver& driver, App& app) {
    for (int i = 0; i < 500 && app.loading; ++i) {
        driver.frame(app);
        if (app.loading) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app.loading.has_value()) << "the load did not end";
}

TEST(StartupFile, ArgumentBeatsTheEnvironmentAndExtraArgumentsAreIgnored) {
    TempDir dir;
    auto a = dir.write("a.csv", "x,y\n1,2\n");
    auto b = dir.write("b.csv", "p\nq\nr\n");
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        std::optional<std::string> loaded;  // file name, none for the welcome view
    };
    const std::vector<Case> cases = {
        {{"mireldon"}, std::nullopt, std::nullopt},
        {{"mireldon", a.string()}, b.string(), "a.csv"},
        {{"mireldon", a.string(), b.string(), "c.csv"}, std::nullopt, "a.csv"},
        {{"mireldon"}, b.string(), "b.csv"},
    };
    for (const Case& c : cases) {
        fake::reset();
        test::FrameDriver driver;
        App app = create_app(c.args, c.env);
        EXPECT_EQ(app.loading.has_value(), c.loaded.has_value());
        finish_load(driver, app);
        if (c.loaded) {
            ASSERT_TRUE(app.current_path.has_value());
            EXPECT_EQ(app.current_path->filename(), *c.loaded);
        } else {
            EXPECT_TRUE(app.header.empty());
        }
        EXPECT_TRUE(fake::state().boxes.empty());
    }
}

TEST(StartupFile, EmptyOrMissingPathShowsTheWelcomeViewThenTheFailureBox) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{"mireldon"}, std::string(), "No such file or directory (os error 2)"},
        {{"mireldon", "/nonexistent/items.csv"},
         std::nullopt,
         "No such file or directory (os error 2)"},
        {{"mireldon", "/tmp/\xff\xfe-not-unicode.csv"},
         std::nullopt,
         "No such file or directory (os error 2)"},
    };
    for (const Case& c : cases) {
        fake::reset();
        test::FrameDriver driver;
        App app = create_app(c.args, c.env);
        finish_load(driver, app);
        // The box waits for the next frame, so the window stands drawn behind it.
        EXPECT_TRUE(fake::state().boxes.empty());
        EXPECT_NE(trace::find(trace::kind::label, "日本EC向けの軽量CSV編集ツール"), nullptr);
        EXPECT_EQ(app.repaint_after, 0.0);
        const int drawn = fake::state().frames_ended;
        for (int i = 0; i < 3 && fake::state().boxes.empty(); ++i) driver.frame(app);
        ASSERT_EQ(fake::state().boxes.size(), 1u);
        // At least two frames, the last one laid out, stand on the screen before it.
        EXPECT_GE(fake::state().boxes[0].frame, std::max(drawn, 2));
        EXPECT_EQ(fake::state().boxes[0].title, "読み込みに失敗しました");
        EXPECT_EQ(fake::state().boxes[0].text, c.text);
        EXPECT_EQ(fake::state().boxes[0].level, platform::BoxLevel::Error);
        EXPECT_EQ(app.status_text, "ファイルを開いていません");
        EXPECT_TRUE(app.header.empty());
    }
}

TEST(Loading, InstallsTheTableAndCountsDataRows) {
    TempDir dir;
    auto path = dir.write("items.csv", "品番,価格\n\t0123,100\n0456,200\n0789,300\n");
    test::FrameDriver driver;
    App app = create_app({"mireldon", path.string()}, std::nullopt);
    app.blank_filter = 1;
    app.selected_rows = {0};
    app.search_query = "abc";
    app.show_search = true;
    app.inline_edit = CellEdit{"old", "old", 0, 0, false};
    finish_load(driver, app);
    EXPECT_EQ(app.header, (Header{"品番", "価格"}));
    ASSERT_EQ(app.rows.size(), 3u);
    EXPECT_EQ(app.rows[0][0], "0123");
    EXPECT_EQ(app.toast_text, "3 行を読み込みました");
    EXPECT_EQ(app.status_text,
              "ファイル：items.csv  ·  エンコード：UTF-8  ·  総行数：4（ヘッダー含む）");
    EXPECT_EQ(app.column_order, (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(app.blank_filter.has_value());
    EXPECT_TRUE(app.selected_rows.empty());
    EXPECT_EQ(app.history.entries.size(), 1u);
    EXPECT_EQ(app.history.cursor, 0u);
    // The widths were measured afresh for the new table in the frame that installed it.
    EXPECT_EQ(app.column_widths.size(), 2u);
    EXPECT_FALSE(app.widths_dirty);
    // Left as they were: the search state and the dialogs.
    EXPECT_EQ(app.search_query, "abc");
    EXPECT_TRUE(app.show_search);
    // An edit of the previous table never reaches this one.
    EXPECT_FALSE(app.inline_edit.has_value());
}

// The window holds the loads of its start-up until its first picture is on the screen:
// a held load shows the loading view but reads nothing, and goes on once let go, by
// its release or by its end (a window closed before its first picture).
TEST(Loading, AHeldLoadStartsWhenTheHoldEnds) {
    TempDir dir;
    auto path = dir.write("items.csv", "品番\nA\n");
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released);
        test::FrameDriver driver;
        auto hold = std::make_optional<LoadHold>();
        App app = create_app({"mireldon", path.string()}, std::nullopt);
        for (int i = 0; i < 20; ++i) {
            driver.frame(app);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(app.loading.has_value());
        EXPECT_EQ(app.loading->progress, 0.0f) << "the worker sent a message while held";
        EXPECT_NE(trace::find(trace::kind::label, "読み込み中…"), nullptr);
        if (released)
            hold->release();
        else
            hold.reset();
        finish_load(driver, app);
        EXPECT_EQ(app.header, (Header{"品番"}));
    }
}

TEST(Loading, AFailedLoadLeavesTheShownTableAsItWas) {
    TempDir dir;
    auto good = dir.write("good.csv", "a\n1\n2\n");
    test::FrameDriver driver;
    App app = create_app({"mireldon", good.string()}, std::nullopt);
    finish_load(driver, app);
    app.selected_rows = {1};
    std::string status = app.status_text;
    auto history_size = app.history.entries.size();
    start_load(app, dir.path());  // a folder
    finish_load(driver, app);
    driver.frame(app);  // the box comes in the frame after
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text, "Is a directory (os error 21)");
    EXPECT_EQ(app.status_text, status);
    EXPECT_EQ(app.rows.size(), 2u);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{1}));
    EXPECT_EQ(app.history.entries.size(), history_size);
    EXPECT_EQ(app.current_path, good);
}

TEST(Loading, ASecondLoadAbandonsTheFirst) {
    TempDir dir;
    auto first = dir.write("first.csv", numbered_rows("h", 200000, "first-file-row-"));
    auto second = dir.write("second.csv", "h\nonly\n");
    test::FrameDriver driver;
    App app = create_app({"mireldon", first.string()}, std::nullopt);
    start_load(app, second);
    finish_load(driver, app);
    EXPECT_EQ(app.current_path, second);
    // The first worker may still finish later: its result never arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    driver.frames(app, 3);
    EXPECT_EQ(app.current_path, second);
    EXPECT_EQ(app.rows.size(), 1u);
}

TEST(Loading, AWorkerThatEndsWithoutDoneReturnsToTheViewBefore) {
    TempDir dir;
    auto path = dir.write("a.csv", "h\n1\n");
    test::FrameDriver driver;
    App app = create_app({"mireldon", path.string()}, std::nullopt);
    finish_load(driver, app);
    const std::string status = app.status_text;
    {
        auto [tx, rx] = make_channel<LoadMessage>();
        app.loading.emplace(LoadingState{std::move(rx), 0.0f});
        tx.send(LoadMessage::make_progress(0.3f));
        driver.frame(app);
        ASSERT_TRUE(app.loading.has_value());  // still running
        EXPECT_EQ(app.loading->progress, 0.3f);
        tx.send(LoadMessage::make_progress(0.4f));
    }  // the sender is gone without Done
    driver.frame(app);
    EXPECT_FALSE(app.loading.has_value());
    // The table shown before, as it was, and no box: the crash box has spoken.
    EXPECT_EQ(app.current_path, path);
    EXPECT_EQ(app.status_text, status);
    EXPECT_TRUE(fake::state().boxes.empty());
    driver.frames(app, 2);
    EXPECT_FALSE(app.loading.has_value());
}

TEST(Loading, ANewTableForgetsTheOldTablesSearchHits) {
    TempDir dir;
    auto first = dir.write("many.csv", numbered_rows("名前", 100, "item"));
    auto second = dir.write("one.csv", "名前\nitem\n");
    test::FrameDriver driver;
    App app = create_app({"mireldon", first.string()}, std::nullopt);
    finish_load(driver, app);
    app.search_query = "item";
    refresh_search_hits(app);
    ASSERT_EQ(app.search_hits.size(), 100u);
    for (int i = 0; i < 100; ++i) handle_action(app, Action::FindNext);  // to row 99
    ASSERT_EQ(app.current_hit->row, 99u);

    start_load(app, second);
    finish_load(driver, app);
    EXPECT_TRUE(app.search_hits.empty());
    EXPECT_FALSE(app.current_hit.has_value());
    EXPECT_EQ(app.hit_index, 0u);
    EXPECT_EQ(app.search_query, "item");  // the typed text stays
    // The next search runs on the new table.
    refresh_search_hits(app);
    ASSERT_EQ(app.search_hits.size(), 1u);
    EXPECT_EQ(search_hit_text(app), "1 件");
    handle_action(app, Action::FindNext);
    EXPECT_EQ(app.current_hit->row, 0u);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0}));
}

// Writes half of what it is given and is killed, as a save is that the user ends.
ssize_t half_then_killed(int fd, const void* data, std::size_t size) {
    [[maybe_unused]] ssize_t n = ::write(fd, data, size / 2);
    ::raise(SIGKILL);
    return -1;
}

// Points the cache folder, where backups go that cannot lie beside their file, into a
// test's folder for as long as it lives.
class CacheFolderAt {
  public:
    explicit CacheFolderAt(const std::filesystem::path& dir)
        : cache_("XDG_CACHE_HOME", made(dir)) {}

  private:
    static std::string made(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        return dir.string();
    }
    test::ScopedEnv cache_;
};

// A save of `file` that is killed half way through `bytes`, to be run in a child.
std::function<std::string()> killed_save(const std::filesystem::path& file,
                                         const std::string& bytes) {
    return [file, bytes] {
        auto err = write_file_replacing(file, bytes, half_then_killed);
        return err ? *err : std::string("saved");
    };
}

// Kills a save of `file`, which has a second link so that it is written in place; its
// backup goes beside the file. How the child ended.
std::optional<std::string> kill_save(const std::filesystem::path& file, const std::string& bytes) {
    return test::run_in_child(killed_save(file, bytes));
}

// The same while the file's folder refuses new files to the saver, so that the backup
// goes to the cache folder: as root the saver is another user, who may write the file
// but not its folder. nullopt when that cannot be set up here.
std::optional<std::string> kill_save_in_closed_folder(const test::TempDir& dir,
                                                      const std::filesystem::path& cache,
                                                      const std::filesystem::path& file,
                                                      const std::string& bytes) {
    const std::filesystem::path folder = file.parent_path();
    const std::function<std::string()> save = killed_save(file, bytes);
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        std::optional<std::string> got = test::run_in_child(save);
        ::chmod(folder.c_str(), 0755);
        return got;
    }
    // The other user passes through the test's folder and may write the file and the
    // cache folder, but not the file's folder.
    if (::chmod(dir.path().c_str(), 0755) != 0 || ::chmod(folder.c_str(), 0755) != 0 ||
        ::chmod(file.c_str(), 0666) != 0 || ::chmod(cache.c_str(), 0777) != 0)
        return std::nullopt;
    return test::as_other_user(save);
}

std::string interrupted_text(const std::vector<std::filesystem::path>& backups) {
    std::string text =
        "このファイルの保存が途中で中断されたことがあります。内容が不完全な場合は、保存前の内容を"
        "バックアップから取り戻せます。";
    for (const auto& b : backups) text += "\n元の内容のバックアップ：" + b.string();
    return text;
}

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A save killed while it wrote the file in place is told at the next open, with the
// backup that holds the bytes from before.
TEST(Loading, ASaveKilledWhileWritingInPlaceIsToldAtTheNextOpen) {
    TempDir dir;
    CacheFolderAt cache(dir.path() / "cache");
    auto path = dir.write("商品.csv", numbered_rows("code", 2000, "old"));
    std::filesystem::create_hard_link(path, dir.path() / "link.csv");  // so it is written in place
    ASSERT_EQ(kill_save(path, numbered_rows("code", 4000, "new")), "killed by signal 9");

    test::FrameDriver driver;
    App app = create_app({"mireldon", path.string()}, std::nullopt);
    finish_load(driver, app);
    ASSERT_EQ(app.current_path, path);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    const fake::BoxCall& box = fake::state().boxes[0];
    EXPECT_EQ(box.title, "保存の中断");
    const std::filesystem::path backup = dir.path() / "商品.csv.mireldon-backup";
    EXPECT_EQ(box.text, interrupted_text({backup}));
    EXPECT_EQ(box.level, platform::BoxLevel::Info);
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(contents(backup), numbered_rows("code", 2000, "old"));

    // Once the user has put the backup away, opening tells nothing.
    std::filesystem::remove(backup);
    start_load(app, path);
    finish_load(driver, app);
    EXPECT_EQ(fake::state().boxes.size(), 1u);
}

// A killed save can leave a file that no longer reads: the backup is told all the same,
// after the failure, so the user learns where the old bytes are.
TEST(Loading, AFileThatNoLongerReadsTellsItsBackupAfterTheFailure) {
    TempDir dir;
    CacheFolderAt cache(dir.path() / "cache");
    auto path = dir.write("商品.csv", numbered_rows("code", 2000, "old"));
    std::filesystem::create_hard_link(path, dir.path() / "link.csv");
    std::string unreadable;  // neither UTF-8 nor Shift_JIS
    for (int i = 0; i < 2000; ++i) unreadable += "a,b\n\x81\x20,\xA0\n";
    ASSERT_EQ(kill_save(path, unreadable), "killed by signal 9");

    test::FrameDriver driver;
    App app = create_app({"mireldon", path.string()}, std::nullopt);
    finish_load(driver, app);
    for (int i = 0; i < 3 && fake::state().boxes.empty(); ++i) driver.frame(app);
    const std::vector<fake::BoxCall>& boxes = fake::state().boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "読み込みに失敗しました");
    EXPECT_EQ(boxes[0].text, "Shift_JIS のデコードに失敗しました");
    EXPECT_EQ(boxes[1].title, "保存の中断");
    EXPECT_EQ(boxes[1].text, interrupted_text({dir.path() / "商品.csv.mireldon-backup"}));
    EXPECT_EQ(boxes[1].level, platform::BoxLevel::Info);
    EXPECT_TRUE(app.header.empty());
    // Told once: the frames after bring no more boxes.
    driver.frames(app, 3);
    EXPECT_EQ(fake::state().boxes.size(), 2u);
}

// Saves killed again and again leave numbered backups beside the file and one in the cache
// folder; the next save that succeeds removes them all, and opening then tells nothing.
TEST(Loading, ASaveThatSucceedsEndsTheTellingOfEveryBackup) {
    TempDir dir;
    CacheFolderAt cache(dir.path() / "cache");
    std::filesystem::create_directory(dir.path() / "shop");
    auto path = dir.write("shop/商品.csv", numbered_rows("code", 2000, "old"));
    std::filesystem::create_hard_link(path, dir.path() / "shop" / "link.csv");
    ASSERT_EQ(kill_save(path, numbered_rows("code", 3000, "new")), "killed by signal 9");
    ASSERT_EQ(kill_save(path, numbered_rows("code", 3000, "newer")), "killed by signal 9");
    std::optional<std::string> killed = kill_save_in_closed_folder(
        dir, dir.path() / "cache", path, numbered_rows("code", 3000, "newest"));
    if (!killed) GTEST_SKIP() << "cannot close the folder to the saver here";
    ASSERT_EQ(killed, "killed by signal 9");
    const std::filesystem::path cache_files = dir.path() / "cache" / "mireldon";
    std::vector<std::filesystem::path> in_cache;
    for (const auto& e : std::filesystem::directory_iterator(cache_files))
        in_cache.push_back(e.path());
    ASSERT_EQ(in_cache.size(), 1u);
    const std::vector<std::filesystem::path> backups = {
        in_cache[0],
        dir.path() / "shop" / "商品.csv.mireldon-backup",
        dir.path() / "shop" / "商品.csv.mireldon-backup-2",
    };

    test::FrameDriver driver;
    App app = create_app({"mireldon", path.string()}, std::nullopt);
    finish_load(driver, app);
    ASSERT_EQ(app.current_path, path);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text, interrupted_text(backups));

    handle_action(app, Action::Save);
    ASSERT_EQ(fake::state().boxes.size(), 1u) << fake::state().boxes.back().text;
    for (const auto& b : backups) EXPECT_FALSE(std::filesystem::exists(b)) << b;
    EXPECT_TRUE(std::filesystem::is_empty(cache_files));
    EXPECT_TRUE(interrupted_save_backups(path).empty());

    start_load(app, path);
    finish_load(driver, app);
    driver.frames(app, 3);
    EXPECT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(app.current_path, path);
}

// Two long names alike in the bytes a backup's name keeps: opening one names only its own
// backups, not those of the other.
TEST(Loading, ALongNameIsToldOnlyItsOwnBackup) {
    TempDir dir;
    CacheFolderAt cache(dir.path() / "cache");
    std::string lead;
    for (int i = 0; i < 78; ++i) lead += "商";
    auto a = dir.write(lead + "XA.csv", numbered_rows("code", 2000, "old"));
    auto b = dir.write(lead + "XB.csv", numbered_rows("code", 2000, "old"));
    std::filesystem::create_hard_link(a, dir.path() / "link.csv");
    ASSERT_EQ(kill_save(a, numbered_rows("code", 4000, "new")), "killed by signal 9");
    const std::vector<std::filesystem::path> backups = interrupted_save_backups(a);
    ASSERT_EQ(backups.size(), 1u);

    test::FrameDriver driver;
    App app = create_app({"mireldon", b.string()}, std::nullopt);
    finish_load(driver, app);
    ASSERT_EQ(app.current_path, b);
    EXPECT_TRUE(fake::state().boxes.empty());
    start_load(app, a);
    finish_load(driver, app);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    EXPECT_EQ(fake::state().boxes[0].text, interrupted_text(backups));
}

TEST(StatusLine, Texts) {
    App app;
    update_status_line(app);
    EXPECT_EQ(app.status_text, "ファイルを開いていません");
    struct Case {
        const char* path;
        std::optional<FileEncoding> enc;
        std::size_t rows;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"/data/items.csv", FileEncoding::ShiftJis, 10,
         "ファイル：items.csv  ·  エンコード：Shift-JIS（CP932）  ·  総行数：11（ヘッダー含む）"},
        {"/data/h.csv", FileEncoding::Utf8, 0,
         "ファイル：h.csv  ·  エンコード：UTF-8  ·  総行数：1（ヘッダー含む）"},
        {"/data/..", std::nullopt, 2, "ファイル：  ·  エンコード：—  ·  総行数：3（ヘッダー含む）"},
        {"/data/\xff.csv", FileEncoding::Utf8, 0,
         "ファイル：\xEF\xBF\xBD.csv  ·  エンコード：UTF-8  ·  総行数：1（ヘッダー含む）"},
    };
    for (const Case& c : cases) {
        app.current_path = c.path;
        app.encoding = c.enc;
        app.rows.assign(c.rows, Row::from_cells({"x"}));
        update_status_line(app);
        EXPECT_EQ(app.status_text, c.text) << c.path;
    }
}

}  // namespace
}  // namespace mireldon

/*
 * Tests the crash-report helpers, each without crashing the process. The helpers under test build
 * a log entry from a timestamp, a message and a backtrace, append it to a log file, choose where
 * that file goes, and build the error box text. The last test throws through `invariant_failure`
 * and hands the captured exception to `report_thread_failure`. It then reads back the single box
 * that the fake platform recorded. `fake::reset` must run first so that earlier boxes are not
 * counted.
 */
#include "main/crash_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "model/invariant.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

// Reads the whole file in binary mode, so the newlines are compared byte for byte.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}


TEST(CrashLog, EntryFormat) {
    struct Case {
        std::int64_t seconds;
        const char* first_line;
    };
    // The header carries the seconds as given, except that a negative value (-5) is written as 0.
    for (const Case& c : {Case{1700000000, "--- PANIC ts=1700000000 ---\n"}, Case{0, "--- PANIC ts=0 ---\n"},
                          Case{-5, "--- PANIC ts=0 ---\n"}}) {
        std::string entry = crash_log_entry(c.seconds, "src/a.cpp:3:7: boom", "0: f\n1: g");
        // An entry is the header line, the message, "backtrace:", the backtrace, then a newline
        // and a blank line that separates it from the next entry.
        EXPECT_EQ(entry, std::string(c.first_line) + "src/a.cpp:3:7: boom\nbacktrace:\n0: f\n1: g\n\n");
    }
}

TEST(CrashLog, TwoFailuresAppendTwoEntriesAndNeverShorten) {
    test::TempDir dir;
    auto log = dir.path() / "korvane-panic.log";
    // The file already holds text, so the expected result shows that appending keeps the earlier
    // content ahead of the new entries.
    std::ofstream(log) << "old entry\n\n";
    append_crash_log(log, crash_log_entry(1, "first", "bt"));
    append_crash_log(log, crash_log_entry(2, "second", "bt"));
    EXPECT_EQ(read_file(log), "old entry\n\n--- PANIC ts=1 ---\nfirst\nbacktrace:\nbt\n\n"
                              "--- PANIC ts=2 ---\nsecond\nbacktrace:\nbt\n\n");
}

TEST(CrashLog, PathBesideTheExecutableElseTheWorkingFolder) {
    // The log sits in the executable's folder under a fixed file name.
    EXPECT_EQ(crash_log_path(std::filesystem::path("/opt/mireldon/bin/mireldon")),
              std::filesystem::path("/opt/mireldon/bin/korvane-panic.log"));
    EXPECT_EQ(crash_log_path(std::nullopt), std::filesystem::path("korvane-panic.log"));
    // A bare file name has no parent folder, so it falls back to the relative name, as nullopt
    // does, and the file lands in the working folder.
    EXPECT_EQ(crash_log_path(std::filesystem::path("mireldon")), std::filesystem::path("korvane-panic.log"));
}

TEST(CrashLog, UnwritableFolderIsSilent) {
    test::TempDir dir;
    auto log = dir.path() / "missing-folder" / "korvane-panic.log";
    // The parent folder does not exist, so the call must neither create the file nor throw.
    append_crash_log(log, "entry");  // no folder there: nothing is created, nothing thrown
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(CrashBox, NamesTheFailureAndTheLog) {
    EXPECT_EQ(crash_box_text("src/x.cpp:1:2: bad", "/opt/m/korvane-panic.log"),
              "src/x.cpp:1:2: bad\n\nログを書き出しました：/opt/m/korvane-panic.log");
    // Bytes that are not UTF-8 show as replacement characters.
    EXPECT_EQ(crash_box_text("d", std::filesystem::path("/tmp/\xff/korvane-panic.log")),
              "d\n\nログを書き出しました：/tmp/\xEF\xBF\xBD/korvane-panic.log");
}

TEST(CrashHandler, ThreadFailureShowsTheErrorBoxWithPlaceAndMessage) {
    fake::reset();
    std::exception_ptr failure;
    try {
        invariant_failure("row index out of range");
    } catch (...) {
        failure = std::current_exception();
    }
    report_thread_failure(failure);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    const auto& box = fake::state().boxes[0];
    EXPECT_EQ(box.title, "予期しないエラー");
    EXPECT_EQ(box.level, platform::BoxLevel::Error);
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    // The box text begins with the throw site's file and line, then ": " and the message.
    EXPECT_NE(box.text.find("crash_handler_test.cpp:"), std::string::npos);
    EXPECT_NE(box.text.find(": row index out of range\n\nログを書き出しました："), std::string::npos);
    EXPECT_NE(box.text.find("korvane-panic.log"), std::string::npos);
}

}  // namespace
}  // namespace mireldon

/*
 * Tests the crash reporting path. crash_log_entry formats one log entry, append_crash_log adds it
 * to the log, whose location crash_log_path derives from the executable's path, and crash_box_text
 * builds the text of the error box. report_thread_failure ties these together: it shows the box
 * through the fake platform and writes the entry to the log beside the test binary. Each throw
 * case records the line of its throw, and that line is then matched against the box text and the
 * logged backtrace. A death test installs the handler and reads back the entry its child process
 * left.
 */
#include "main/crash_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/invariant.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

using test::read_file;

TEST(CrashLog, EntryFormat) {
    struct Case {
        std::int64_t seconds;
        const char* first_line;
    };
    // A negative timestamp prints as 0. An entry is the header line, the description,
    // "backtrace:", the backtrace and a closing blank line.
    for (const Case& c : {Case{1700000000, "--- PANIC ts=1700000000 ---\n"},
                          Case{0, "--- PANIC ts=0 ---\n"}, Case{-5, "--- PANIC ts=0 ---\n"}}) {
        std::string entry = crash_log_entry(c.seconds, "src/a.cpp:3:7: boom", "0: f\n1: g");
        EXPECT_EQ(entry,
                  std::string(c.first_line) + "src/a.cpp:3:7: boom\nbacktrace:\n0: f\n1: g\n\n");
    }
}

TEST(CrashLog, TwoFailuresAppendTwoEntriesAndNeverShorten) {
    test::TempDir dir;
    auto log = dir.path() / "korvane-panic.log";
    // Existing content must survive: both new entries land after it, in call order.
    std::ofstream(log) << "old entry\n\n";
    append_crash_log(log, crash_log_entry(1, "first", "bt"));
    append_crash_log(log, crash_log_entry(2, "second", "bt"));
    EXPECT_EQ(read_file(log),
              "old entry\n\n--- PANIC ts=1 ---\nfirst\nbacktrace:\nbt\n\n"
              "--- PANIC ts=2 ---\nsecond\nbacktrace:\nbt\n\n");
}

TEST(CrashLog, PathBesideTheExecutableElseTheWorkingFolder) {
    // The log takes the executable's folder. A bare name or no path at all leaves just the file
    // name, which resolves against the working folder.
    EXPECT_EQ(crash_log_path(std::filesystem::path("/opt/mireldon/bin/mireldon")),
              std::filesystem::path("/opt/mireldon/bin/korvane-panic.log"));
    EXPECT_EQ(crash_log_path(std::nullopt), std::filesystem::path("korvane-panic.log"));
    EXPECT_EQ(crash_log_path(std::filesystem::path("mireldon")),
              std::filesystem::path("korvane-panic.log"));
}

TEST(CrashLog, UnwritableFolderIsSilent) {
    test::TempDir dir;
    auto log = dir.path() / "missing-folder" / "korvane-panic.log";
    // Neither the folder nor the file is created, and no exception escapes.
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
    std::exception_ptr failure;
    try {
        // The failure records its caller's place, so the box text must name this test file.
        invariant_failure("row index out of range");
    } catch (...) {
        failure = std::current_exception();
    }
    // Exactly one box shows, with its title, level and button fixed.
    report_thread_failure(failure);
    ASSERT_EQ(fake::state().boxes.size(), 1u);
    const auto& box = fake::state().boxes[0];
    EXPECT_EQ(box.title, "予期しないエラー");
    EXPECT_EQ(box.level, platform::BoxLevel::Error);
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_NE(box.text.find("crash_handler_test.cpp:"), std::string::npos);
    EXPECT_NE(box.text.find(": row index out of range\n\nログを書き出しました："),
              std::string::npos);
    EXPECT_NE(box.text.find("korvane-panic.log"), std::string::npos);
}

// Throwers a few calls deep; each notes the line of its throw.
[[gnu::noinline]] void throw_own(int& line, const std::string& text) {
    // Taking __LINE__ + 1 records the line of the throw just below, for comparison with the
    // description and backtrace.
    line = __LINE__ + 1;
    throw std::runtime_error(text);
}
[[gnu::noinline]] int throw_from_library(int& line, const std::vector<int>& v) {
    line = __LINE__ + 1;
    // at(3) on the empty vector throws std::out_of_range from inside the standard library, so the
    // throw site lies in library code.
    return v.at(3);
}
[[gnu::noinline]] void throw_not_an_exception(int& line) {
    line = __LINE__ + 1;
    // A thrown int checks that a value with no class type is still described.
    throw 42;
}
// noinline keeps each helper as a frame of its own in the backtrace.
[[gnu::noinline]] void call_through(const std::function<void()>& f) { f(); }

struct ThrowCase {
    const char* name;
    const char* function;  // the thrower, as the description names it
    const char* what;      // the type and message part
    std::function<void(int&)> thrower;
};

// Only the prefix "vector::" of the library's message is checked.
std::vector<ThrowCase> throw_cases() {
    return {
        {"own throw", "throw_own", "std::runtime_error: cell index broken",
         [](int& line) { throw_own(line, "cell index broken"); }},
        {"throw inside the runtime library", "throw_from_library",
         "std::out_of_range: vector::", [](int& line) { throw_from_library(line, {}); }},
        {"not an exception class", "throw_not_an_exception", "exception of type int",
         [](int& line) { throw_not_an_exception(line); }},
    };
}

std::string place(int line) {
    // Becomes "file:line in ", followed by the throwing function's name.
    return "tests/main/crash_handler_test.cpp:" + std::to_string(line) + " in ";
}

// The throw site survives the unwinding to the top of a load thread: the place and
// function of the throw lead the description, and the backtrace is the throw's.
TEST(CrashHandler, LoadThreadFailureNamesTheThrowSite) {
    for (const ThrowCase& c : throw_cases()) {
        SCOPED_TRACE(c.name);
        // Clears the boxes left by the previous case, so the size check below sees only this
        // case's box.
        fake::reset();
        int line = 0;
        // The exception is caught only at the thread's top, after unwinding, yet the report must
        // still name the throw site.
        std::thread([&] {
            try {
                call_through([&] { c.thrower(line); });
            } catch (...) {
                report_thread_failure(std::current_exception());
            }
        }).join();
        ASSERT_EQ(fake::state().boxes.size(), 1u);
        const std::string& text = fake::state().boxes[0].text;
        // rfind(..., 0) == 0 tests that the text starts with the place.
        EXPECT_EQ(text.rfind(place(line), 0), 0u) << text;
        EXPECT_NE(text.find(c.function), std::string::npos) << text;
        EXPECT_NE(text.find(c.what), std::string::npos) << text;

        auto log = read_file(crash_log_path(std::filesystem::read_symlink("/proc/self/exe")));
        // The description, up to the first blank line, finds the newest matching entry; the search
        // runs from the end because the log keeps earlier runs.
        auto entry = log.rfind(text.substr(0, text.find("\n\n")));
        ASSERT_NE(entry, std::string::npos);
        std::string backtrace = log.substr(entry, log.find("\n\n", entry) - entry);
        EXPECT_NE(backtrace.find(std::string(c.function) + "("), std::string::npos) << backtrace;
        EXPECT_NE(backtrace.find("LoadThreadFailureNamesTheThrowSite"), std::string::npos)
            << backtrace;
        EXPECT_NE(backtrace.find(":" + std::to_string(line)), std::string::npos) << backtrace;
    }
}

// On the interface thread an escaping exception ends the program through the hook,
// which logs the throw site before handing over to the runtime's report.
TEST(CrashHandlerDeathTest, EscapingExceptionLogsItsThrowSite) {
    // In the "fast" style the child runs the statement right after fork.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The process id makes the marker unique to this run within the shared log.
    std::string marker = "escaped " + std::to_string(::getpid());
    int line = 0;
    EXPECT_DEATH(
        {
            install_crash_handler();
            // Nothing catches it: a noexcept frame ends the search for a handler.
            [&]() noexcept { call_through([&] { throw_own(line, marker); }); }();
        },
        "terminate called after throwing");
    // The child's write to line does not reach this process, so the same call here learns the
    // line.
    try {
        throw_own(line, "probe");  // the child's line, learnt here
    } catch (...) {
    }
    auto log = read_file(crash_log_path(std::filesystem::read_symlink("/proc/self/exe")));
    auto entry = log.rfind(marker);
    ASSERT_NE(entry, std::string::npos);
    // The description is the line after the entry's "---" header. The expected name is demangled
    // and includes the anonymous namespace.
    auto start = log.rfind("---\n", entry) + 4;
    std::string description = log.substr(start, log.find('\n', start) - start);
    EXPECT_EQ(description.rfind(place(line) + "mireldon::(anonymous namespace)::throw_own(", 0), 0u)
        << description;
    EXPECT_TRUE(description.ends_with("): std::runtime_error: " + marker)) << description;
}

}  // namespace
}  // namespace mireldon

#include "csv_io/load_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace mireldon {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Records = std::vector<std::vector<std::string>>;

// Everything one load sent, in order.
struct Outcome {
    std::vector<float> progress;
    std::optional<LoadResult> done;
    int done_count = 0;
    bool message_after_done = false;

    bool ok() const { return done && std::holds_alternative<LoadedDocument>(*done); }
    const LoadedDocument& doc() const { return std::get<LoadedDocument>(*done); }
    std::string error() const {
        return done && std::holds_alternative<std::string>(*done) ? std::get<std::string>(*done)
                                                                  : "";
    }
    Records records() const {
        Records out{doc().header};
        for (const Row& r : doc().rows) out.push_back(r.to_strings());
        return out;
    }
};

Outcome drain(LoadReceiver& rx) {
    Outcome out;
    std::optional<LoadMessage> m;
    while (rx.try_recv(m) == RecvStatus::Message) {
        if (out.done_count > 0) out.message_after_done = true;
        if (m->kind == LoadMessage::Kind::Progress) {
            out.progress.push_back(m->progress);
        } else {
            ++out.done_count;
            out.done = std::move(*m->done);
        }
        m.reset();
    }
    return out;
}

// The promises every load keeps, whatever its input.
void expect_well_formed(const Outcome& o) {
    EXPECT_EQ(o.done_count, 1);
    EXPECT_FALSE(o.message_after_done);
    EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
    ASSERT_FALSE(o.progress.empty());
    EXPECT_EQ(o.progress.front(), 0.05f);
    for (float f : o.progress) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    if (o.ok()) {
        EXPECT_FALSE(o.doc().header.empty());
        for (const Row& r : o.doc().rows) EXPECT_EQ(r.size(), o.doc().header.size());
    } else if (o.done) {
        EXPECT_FALSE(o.error().empty());
    }
}

// Runs the worker on this thread to its end.
Outcome load(const fs::path& path) {
    auto [tx, rx] = make_channel<LoadMessage>();
    load_worker(std::move(tx), path);
    Outcome o = drain(rx);
    expect_well_formed(o);
    return o;
}

using test::TempDir;

std::string utf16(const std::u16string& s, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : s) {
        char lo = static_cast<char>(u & 0xFF);
        char hi = static_cast<char>(u >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

// Progress of a file smaller than one chunk: the one chunk value is 0.75.
const std::vector<float> kReadAll{0.05f, 0.75f, 0.82f, 0.95f, 1.0f};
const std::vector<float> kNoEncoding{0.05f, 0.75f};

struct FileCase {
    const char* name;
    std::string bytes;
    Records records;        // empty: the load fails
    FileEncoding encoding;  // of a successful load
    std::string error;
    std::vector<float> progress;
};

// clang-format off
const FileCase kFileCases[] = {
    // name, bytes, header and rows, encoding, error, progress
    {"plain UTF-8", "code,name\r\n0123,商品\r\n",
     {{"code", "name"}, {"0123", "商品"}}, FileEncoding::Utf8, "", kReadAll},
    {"header only", "code,name\n", {{"code", "name"}}, FileEncoding::Utf8, "", kReadAll},
    {"widths evened out", "x,y\n1,2,3\n1\n",
     {{"x", "y"}, {"1", "2"}, {"1", ""}}, FileEncoding::Utf8, "", kReadAll},
    {"leading TAB removed", "a,b,c\n商品,\"\t0123\",\t0456\n",
     {{"a", "b", "c"}, {"商品", "0123", "0456"}}, FileEncoding::Utf8, "", kReadAll},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBFname,code\n1,2\n",
     {{"name", "code"}, {"1", "2"}}, FileEncoding::Utf8, "", kReadAll},
    {"two UTF-8 byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFname,code\n1,2\n",
     {{"name", "code"}, {"1", "2"}}, FileEncoding::Utf8, "", kReadAll},
    {"UTF-16LE with its mark", utf16(u"名前,code\r\n\"𠮷\",2\n", true),
     {{"名前", "code"}, {"𠮷", "2"}}, FileEncoding::Utf8, "", kReadAll},
    {"UTF-16BE with its mark", utf16(u"名前,code\n1,ソ\n", false),
     {{"名前", "code"}, {"1", "ソ"}}, FileEncoding::Utf8, "", kReadAll},
    {"UTF-16LE mark then a second mark", utf16(u"\uFEFFname\n", true),
     {{"name"}}, FileEncoding::Utf8, "", kReadAll},
    {"Shift_JIS with ソ (83 5C)", "\x8F\xA4\x95\x69,\x83\x5C\r\n1,\x83\x5C\x83\x5C\r\n",
     {{"商品", "ソ"}, {"1", "ソソ"}}, FileEncoding::ShiftJis, "", kReadAll},
    {"Shift_JIS half-width katakana", "\xB1\xB2,b\n",
     {{"ｱｲ", "b"}}, FileEncoding::ShiftJis, "", kReadAll},
    {"NUL bytes in cells", "a\0b,c\n\0,\"\0\"\n"s,
     {{"a\0b"s, "c"}, {"\0"s, "\0"s}}, FileEncoding::Utf8, "", kReadAll},
    {"empty file", "", {}, FileEncoding::Utf8, "CSVが空です", {0.05f, 0.82f}},
    {"only line ends", "\r\n\n\r", {}, FileEncoding::Utf8, "CSVが空です",
     {0.05f, 0.75f, 0.82f}},
    {"only a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n", {}, FileEncoding::Utf8,
     "CSVが空です", {0.05f, 0.75f, 0.82f}},
    {"neither UTF-8 nor Shift_JIS", "a,b\n\x81\x20,\xA0\n", {}, FileEncoding::Utf8,
     "Shift_JIS のデコードに失敗しました", kNoEncoding},
    {"Shift_JIS lead byte cut off at the end", "a,b\n\x83", {}, FileEncoding::Utf8,
     "Shift_JIS のデコードに失敗しました", kNoEncoding},
    {"malformed after a UTF-8 mark fails both trials", "\xEF\xBB\xBF\x83\x5C,a\n", {},
     FileEncoding::Utf8, "Shift_JIS のデコードに失敗しました", kNoEncoding},
    {"UTF-16LE odd length", utf16(u"ab", true) + "c", {}, FileEncoding::Utf8,
     "Shift_JIS のデコードに失敗しました", kNoEncoding},
    {"UTF-16BE unpaired surrogate", utf16(u"a\xD800" u"b", false), {}, FileEncoding::Utf8,
     "Shift_JIS のデコードに失敗しました", kNoEncoding},
};
// clang-format on

class LoadFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(LoadFiles, SendsTheDocumentOrTheError) {
    const FileCase& c = GetParam();
    TempDir dir;
    Outcome o = load(dir.write("in.csv", c.bytes));
    EXPECT_EQ(o.progress, c.progress);
    if (c.records.empty()) {
        EXPECT_EQ(o.error(), c.error);
        return;
    }
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.records(), c.records);
    EXPECT_EQ(o.doc().encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFiles, ::testing::ValuesIn(kFileCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(LoadWorker, OneMebibyteSendsSixteenChunkValues) {
    TempDir dir;
    std::string bytes;
    bytes.reserve(1 << 20);
    bytes = "a,b\n";
    while (bytes.size() < (1u << 20)) bytes += "1,2\n";
    ASSERT_EQ(bytes.size(), 1u << 20);
    Outcome o = load(dir.write("mib.csv", bytes));
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.doc().rows.size(), (1u << 18) - 1);

    // R / S is k / 16, exact in floats; then * 0.7, at most 0.7, + 0.05, all in floats.
    std::vector<float> expected{0.05f};
    for (int k = 1; k <= 16; ++k) {
        expected.push_back(std::min(static_cast<float>(k) / 16.0f * 0.7f, 0.7f) + 0.05f);
    }
    expected.insert(expected.end(), {0.82f, 0.95f, 1.0f});
    EXPECT_EQ(o.progress, expected);
    EXPECT_EQ(o.progress[16], 0.75f);
    EXPECT_EQ(o.progress[1], 0.05f + 0.04375f);
}

TEST(LoadWorker, KeepsThePathAsGiven) {
    TempDir dir;
    dir.write("t.csv", "h\n1\n");
    fs::create_directory(dir.path() / "sub");
    const fs::path given = dir.path() / "sub" / ".." / "t.csv";
    Outcome o = load(given);
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.doc().path.native(), given.native());
}

TEST(LoadWorker, FileErrorsUseTheSystemsWording) {
    TempDir dir;
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir.path() / "missing.csv", "No such file or directory (os error 2)"},
        {dir.path(), "Is a directory (os error 21)"},
        {dir.path() / "missing" / "x.csv", "No such file or directory (os error 2)"},
        {"", "No such file or directory (os error 2)"},
        {dir.write("file", "x") / "below.csv", "Not a directory (os error 20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = load(c.path);
        EXPECT_EQ(o.progress, std::vector<float>{0.05f});
        EXPECT_EQ(o.error(), c.error);
    }
}

// Saving writes the mark again only where the file had it: UTF-8 with its own mark.
TEST(LoadWorker, RemembersWhetherTheFileHadTheUtf8ByteOrderMark) {
    const struct {
        const char* name;
        std::string bytes;
        bool bom;
    } cases[] = {
        {"UTF-8 with the mark", "\xEF\xBB\xBFname\n1\n", true},
        {"UTF-8 with two marks", "\xEF\xBB\xBF\xEF\xBB\xBFname\n", true},
        {"UTF-8 without", "name\n1\n", false},
        {"U+FEFF after the start", "name,\xEF\xBB\xBF\n", false},
        {"UTF-16LE with its mark", utf16(u"name\n", true), false},
        {"Shift_JIS", "\x8F\xA4\x95\x69\n", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Outcome o = load(dir.write("in.csv", c.bytes));
        ASSERT_TRUE(o.ok()) << c.name << ": " << o.error();
        EXPECT_EQ(o.doc().utf8_bom, c.bom) << c.name;
    }
}

TEST(LoadWorker, UnreadableFileUsesTheSystemsWording) {
    TempDir dir;
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::path p = dir.write("locked.csv", "a\n");
    fs::permissions(p, fs::perms::none);
    const std::string expected = "1|Permission denied (os error 13)";
    auto summary = [](const Outcome& o) {
        return std::to_string(o.progress.size()) + "|" + o.error();
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(summary(load(p)), expected);
        return;
    }
    // Root reads every file: load as an ordinary user in a child process.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        auto [tx, rx] = make_channel<LoadMessage>();
        load_worker(std::move(tx), p);
        std::string text = summary(drain(rx));
        ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, expected);
}

TEST(LoadWorker, RandomBinaryBytesEndInADocumentOrAnError) {
    TempDir dir;
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<std::size_t>(round * 37 % 5000), '\0');
        for (char& b : bytes) b = static_cast<char>(byte(gen));
        SCOPED_TRACE(round);
        Outcome o = load(dir.write("bin" + std::to_string(round), bytes));
        ASSERT_TRUE(o.done);
    }
}

TEST(LoadWorker, AQuotedCellOfTwoHundredMegabytes) {
    TempDir dir;
    const std::size_t kCell = 200u << 20;
    fs::path p = dir.path() / "big.csv";
    {
        // The cell: runs of text with doubled quotes, commas and line ends in them.
        std::string block(1 << 20, 'x');
        for (std::size_t i = 0; i < block.size(); i += 4096) block.replace(i, 4, "\"\",\n");
        std::ofstream out(p, std::ios::binary);
        out << "desc,next\n\"";
        for (std::size_t i = 0; i < kCell / block.size(); ++i) out << block;
        out << "\",after\n";
    }
    Outcome o = load(p);
    ASSERT_TRUE(o.ok()) << o.error();
    ASSERT_EQ(o.doc().rows.size(), 1u);
    std::string_view cell = o.doc().rows[0][0];
    // Each doubled quote became one quote.
    EXPECT_EQ(cell.size(), kCell - kCell / 4096);
    EXPECT_EQ(cell.substr(0, 8), "\",\nxxxxx");
    EXPECT_EQ(cell.substr(cell.size() - 5), "xxxxx");
    EXPECT_EQ(o.doc().rows[0][1], "after");
    const std::size_t chunks = (fs::file_size(p) + 65535) / 65536;
    EXPECT_EQ(o.progress.size(), 1 + chunks + 3);
}

TEST(LoadWorker, AFailedCsvReadMovesOnToTheNextEncoding) {
    // A record over the reader's limit fails in both trials; each trial that
    // decoded sends 0.82, and the last trial's text is the error.
    const std::string text = "h\n\"" + std::string(40, 'x') + "\"\n";
    auto [tx, rx] = make_channel<LoadMessage>();
    BigBuffer bytes;
    bytes.append(text);
    load_from_bytes(tx, "mem.csv", std::move(bytes), 16);
    Outcome o = drain(rx);
    EXPECT_EQ(o.progress, (std::vector<float>{0.82f, 0.82f}));
    EXPECT_EQ(o.error(), "CSV解析失敗: レコード 2 が大きすぎます（上限 16 バイト）");
    EXPECT_EQ(o.done_count, 1);
}

TEST(LoadWorker, ReadsPastTheReservationFromAFifoThread) {
    // A pipe has size 0 at the start, so every byte lies past the reservation:
    // the reading loop has to grow the buffer, and sends no chunk values.
    TempDir dir;
    fs::path fifo = dir.path() / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string text = "code,name\n";
    for (int i = 0; i < 40000; ++i)
        text += "\t0" + std::to_string(i) + ",\"商品 " + std::to_string(i) + "\"\n";
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        // Small pieces, so reads return short counts.
        for (std::size_t at = 0; at < text.size(); at += 1000)
            out << text.substr(at, 1000) << std::flush;
    });
    Outcome o = load(fifo);
    writer.join();
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.progress, (std::vector<float>{0.05f, 0.82f, 0.95f, 1.0f}));
    ASSERT_EQ(o.doc().rows.size(), 40000u);
    EXPECT_EQ(o.doc().rows[39999].to_strings(), (std::vector<std::string>{"039999", "商品 39999"}));
}

std::string product_rows(int rows) {
    std::string text = "code,name,desc\r\n";
    for (int i = 0; i < rows; ++i) {
        text += "0" + std::to_string(i) + ",商品" + std::to_string(i) +
                ",\"<p class=\"\"x\"\">説明, 行\r\n" + std::string(200, 'z') + "</p>\"\r\n";
    }
    return text;
}

TEST(LoadWorker, RunsOnItsOwnThreadAndEndsWithDoneThread) {
    TempDir dir;
    fs::path p = dir.write("t.csv", product_rows(20000));
    auto [tx, rx] = make_channel<LoadMessage>();
    std::thread worker(load_worker, std::move(tx), p);
    // Poll as the interface does, never waiting on the channel.
    Outcome all;
    for (;;) {
        std::optional<LoadMessage> m;
        RecvStatus s = rx.try_recv(m);
        if (s == RecvStatus::Disconnected) break;
        if (s == RecvStatus::Empty) {
            std::this_thread::yield();
            continue;
        }
        if (all.done_count > 0) all.message_after_done = true;
        if (m->kind == LoadMessage::Kind::Progress) {
            all.progress.push_back(m->progress);
        } else {
            ++all.done_count;
            all.done = std::move(*m->done);
        }
    }
    worker.join();
    expect_well_formed(all);
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(all.doc().rows.size(), 20000u);
    EXPECT_EQ(
        all.doc().rows[123].to_strings(),
        (std::vector<std::string>{"0123", "商品123",
                                  "<p class=\"x\">説明, 行\r\n" + std::string(200, 'z') + "</p>"}));
}

TEST(LoadWorker, AnAbandonedLoadRunsToItsEndThread) {
    TempDir dir;
    fs::path p = dir.write("t.csv", product_rows(20000));
    for (bool drop_first : {true, false}) {
        SCOPED_TRACE(drop_first);
        auto [tx, rx] = make_channel<LoadMessage>();
        std::optional<LoadReceiver> receiver(std::move(rx));
        if (drop_first) receiver.reset();  // a newer load took its place before this one began
        std::atomic<bool> finished{false};
        std::thread worker([&finished, t = std::move(tx), p]() mutable {
            load_worker(std::move(t), p);
            finished = true;
        });
        receiver.reset();  // or while it reads
        worker.join();
        EXPECT_TRUE(finished);
    }
}

TEST(LoadWorker, TheRowsOutliveTheWorkerThread) {
    TempDir dir;
    fs::path p = dir.write("t.csv", product_rows(500));
    auto [tx, rx] = make_channel<LoadMessage>();
    std::thread(load_worker, std::move(tx), p).join();
    Outcome o = drain(rx);
    ASSERT_TRUE(o.ok());
    Rows rows = std::get<LoadedDocument>(std::move(*o.done)).rows;
    o.done.reset();
    EXPECT_EQ(rows[499][0], "0499");
    EXPECT_EQ(rows[499][1], "商品499");
}

}  // namespace
}  // namespace mireldon

/*
 * Tests the CSV load worker end to end: files or in-memory bytes go in, and the tests inspect the
 * progress values and the single done result that arrive on the channel. Outcome and drain collect
 * everything one load sent, expect_well_formed checks the rules every load must keep, and load
 * combines these for a worker run on the calling thread. Table cases cover encodings, byte-order
 * marks, quoting, ragged rows and file errors. Later tests cover chunked progress, files that
 * change during a read, threading, and parallel loading that must match the one-thread result for
 * every chunk size.
 */
#include "csv_io/load_worker.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Records = std::vector<std::vector<std::string>>;

// Everything one load sent, in order.
struct Outcome {
    // Progress values in the order they were received.
    std::vector<float> progress;
    // The last done result received; the tests expect exactly one.
    std::optional<LoadResult> done;
    // Counts done messages, so a second done shows up as a count of 2 rather than silently
    // replacing the first.
    int done_count = 0;
    // Set when any message, progress or done, arrives after the first done.
    bool message_after_done = false;

    bool ok() const { return done && std::holds_alternative<LoadedDocument>(*done); }
    // Precondition: ok() is true; otherwise std::get throws std::bad_variant_access.
    const LoadedDocument& doc() const { return std::get<LoadedDocument>(*done); }
    // Returns an empty string both when no done arrived and when the done holds a document.
    std::string error() const {
        return done && std::holds_alternative<std::string>(*done) ? std::get<std::string>(*done)
                                                                  : "";
    }
    // The first record is the header. Each row is padded to the header's width, and any cells past
    // that width are dropped by the column bound.
    Records records() const {
        // Rows as they read: missing trailing cells are empty ones.
        Records out{doc().header};
        for (const Row& r : doc().rows) {
            std::vector<std::string> cells;
            for (std::size_t c = 0; c < doc().header.size(); ++c)
                cells.emplace_back(r.cell_or_empty(c));
            out.push_back(std::move(cells));
        }
        return out;
    }
};

// Reads until try_recv reports anything but a message, so it sees everything only once the sender
// has finished, as in load.
Outcome drain(LoadReceiver& rx) {
    Outcome out;
    std::optional<LoadMessage> m;
    while (rx.try_recv(m) == RecvStatus::Message) {
        // Any message, whether progress or done, counts as late once a done has been seen.
        if (out.done_count > 0) out.message_after_done = true;
        if (m->kind == LoadMessage::Kind::Progress) {
            out.progress.push_back(m->progress);
        } else {
            ++out.done_count;
            out.done = std::move(*m->done);
        }
        // Clears the slot so each try_recv starts from an empty optional.
        m.reset();
    }
    return out;
}

// The promises every load keeps, whatever its input.
void expect_well_formed(const Outcome& o) {
    EXPECT_EQ(o.done_count, 1);
    EXPECT_FALSE(o.message_after_done);
    EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
    // ASSERT returns from this helper on failure, so front() below is never called on an empty
    // vector.
    ASSERT_FALSE(o.progress.empty());
    // Every load, even one that fails to open its file, first sends 0.05.
    EXPECT_EQ(o.progress.front(), 0.05f);
    for (float f : o.progress) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    if (o.ok()) {
        EXPECT_FALSE(o.doc().header.empty());
        for (const Row& r : o.doc().rows) EXPECT_LE(r.size(), o.doc().header.size());
    } else if (o.done) {
        EXPECT_FALSE(o.error().empty());
    }
}

// Runs the worker on this thread to its end.
Outcome load(const fs::path& path) {
    // The receiver is drained only after the worker returns, so the channel must hold every
    // message until then.
    auto [tx, rx] = make_channel<LoadMessage>();
    load_worker(std::move(tx), path);
    Outcome o = drain(rx);
    expect_well_formed(o);
    return o;
}

using test::TempDir;

// Builds UTF-16 bytes with a leading byte-order mark, FF FE for little-endian or FE FF for
// big-endian, then writes each code unit as two bytes in that order. A character outside the BMP
// is already two units in a u16string, so its surrogate pair is written as it stands.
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
// The one chunk is read (0.75), but no encoding trial decodes, so 0.82 never follows.
const std::vector<float> kNoEncoding{0.05f, 0.75f};

// One row of the file table: the bytes written to disk and what the load must send for them.
struct FileCase {
    const char* name;
    std::string bytes;
    Records records;        // empty: the load fails
    FileEncoding encoding;  // of a successful load
    std::string error;
    // The exact progress sequence expected, success or failure.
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
    // An empty records list means failure, so only the error text is compared; the header-only
    // case has one record and counts as a success.
    if (c.records.empty()) {
        EXPECT_EQ(o.error(), c.error);
        return;
    }
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.records(), c.records);
    EXPECT_EQ(o.doc().encoding, c.encoding);
}

// Test names may hold only letters, digits and underscores. Every other byte, including each byte
// of a non-ASCII character, becomes '_'; the cast to unsigned char keeps isalnum defined for bytes
// above 0x7F.
INSTANTIATE_TEST_SUITE_P(Cases, LoadFiles, ::testing::ValuesIn(kFileCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(LoadWorker, OneMebibyteSendsSixteenChunkValues) {
    TempDir dir;
    std::string bytes;
    // The text grows four bytes at a time from a four-byte header, so it lands on exactly 1 << 20
    // bytes.
    bytes.reserve(1 << 20);
    bytes = "a,b\n";
    while (bytes.size() < (1u << 20)) bytes += "1,2\n";
    ASSERT_EQ(bytes.size(), 1u << 20);
    Outcome o = load(dir.write("mib.csv", bytes));
    ASSERT_TRUE(o.ok()) << o.error();
    // 1 MiB of four-byte lines is 262,144 lines; the header takes one, leaving 262,143 rows.
    EXPECT_EQ(o.doc().rows.size(), (1u << 18) - 1);

    // R / S is k / 16, exact in floats; then * 0.7, at most 0.7, + 0.05, all in floats.
    std::vector<float> expected{0.05f};
    for (int k = 1; k <= 16; ++k) {
        expected.push_back(std::min(static_cast<float>(k) / 16.0f * 0.7f, 0.7f) + 0.05f);
    }
    expected.insert(expected.end(), {0.82f, 0.95f, 1.0f});
    EXPECT_EQ(o.progress, expected);
    // The sixteenth chunk value: 16/16 * 0.7 + 0.05 = 0.75.
    EXPECT_EQ(o.progress[16], 0.75f);
    // The first chunk value: 1/16 * 0.7 = 0.04375, plus 0.05.
    EXPECT_EQ(o.progress[1], 0.05f + 0.04375f);
}

TEST(LoadWorker, KeepsThePathAsGiven) {
    TempDir dir;
    dir.write("t.csv", "h\n1\n");
    fs::create_directory(dir.path() / "sub");
    // The path contains "sub/.."; the document must keep it as written, not normalised.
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
    // Each error is the system's message followed by its errno: 2 for a missing file or parent, 21
    // for a directory, and 20 for a path that continues below a regular file.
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
        // A file that fails to open sends only the first progress value before the error.
        EXPECT_EQ(o.progress, std::vector<float>{0.05f});
        EXPECT_EQ(o.error(), c.error);
    }
}

// Saving writes the mark again only where the file had it: UTF-8 with its own mark.
TEST(LoadWorker, RemembersWhetherTheFileHadTheUtf8ByteOrderMark) {
    // The two-mark case still counts as having the mark. A U+FEFF that appears later, or a UTF-16
    // mark, does not.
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
    // Other users may list and enter the directory, so a child running as another user reaches the
    // file; the file itself allows no access at all.
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::path p = dir.write("locked.csv", "a\n");
    fs::permissions(p, fs::perms::none);
    // One progress value, then the permission error with errno 13.
    const std::string expected = "1|Permission denied (os error 13)";
    auto summary = [](const Outcome& o) {
        return std::to_string(o.progress.size()) + "|" + o.error();
    };
    // Permission bits do not stop root from reading, so the direct check only works for an
    // ordinary user.
    if (::geteuid() != 0) {
        EXPECT_EQ(summary(load(p)), expected);
        return;
    }
    // Root reads every file: load as an ordinary user in a child process.
    std::optional<std::string> got = test::as_other_user([&] {
        auto [tx, rx] = make_channel<LoadMessage>();
        load_worker(std::move(tx), p);
        return summary(drain(rx));
    });
    if (!got) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(*got, expected);
}

TEST(LoadWorker, RandomBinaryBytesEndInADocumentOrAnError) {
    TempDir dir;
    // The fixed seed makes every round reproducible.
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 0 bytes (round 0) up to 4,995 bytes, stepping by 37 modulo 5,000.
        std::string bytes(static_cast<std::size_t>(round * 37 % 5000), '\0');
        for (char& b : bytes) b = static_cast<char>(byte(gen));
        SCOPED_TRACE(round);
        Outcome o = load(dir.write("bin" + std::to_string(round), bytes));
        // load has already applied expect_well_formed; here the only extra demand is that a done
        // arrived.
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
        // Every 4,096 bytes, four bytes become a doubled quote, a comma and a line feed, all
        // inside the quoted cell.
        for (std::size_t i = 0; i < block.size(); i += 4096) block.replace(i, 4, "\"\",\n");
        // The block scope closes the stream, which flushes the file before load reads it.
        std::ofstream out(p, std::ios::binary);
        out << "desc,next\n\"";
        // 200 blocks of 1 MiB make up the 200 MiB cell.
        for (std::size_t i = 0; i < kCell / block.size(); ++i) out << block;
        out << "\",after\n";
    }
    Outcome o = load(p);
    ASSERT_TRUE(o.ok()) << o.error();
    ASSERT_EQ(o.doc().rows.size(), 1u);
    std::string_view cell = o.doc().rows[0][0];
    // Each doubled quote became one quote.
    EXPECT_EQ(cell.size(), kCell - kCell / 4096);
    // The first replacement sits at offset 0, so the cell opens with a single quote, a comma and a
    // line feed.
    EXPECT_EQ(cell.substr(0, 8), "\",\nxxxxx");
    EXPECT_EQ(cell.substr(cell.size() - 5), "xxxxx");
    EXPECT_EQ(o.doc().rows[0][1], "after");
    // Number of 64 KiB chunks, rounded up.
    const std::size_t chunks = (fs::file_size(p) + 65535) / 65536;
    // One opening value, one per chunk, then 0.82, 0.95 and 1.0.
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
    // load_from_bytes reads no file, so no 0.05 or chunk values are sent. Each of the two decoding
    // trials sends 0.82 before its CSV read fails.
    EXPECT_EQ(o.progress, (std::vector<float>{0.82f, 0.82f}));
    EXPECT_EQ(o.error(), "CSV解析失敗: レコード 2 が大きすぎます（上限 16 バイト）");
    EXPECT_EQ(o.done_count, 1);
}

TEST(LoadWorker, RefusesWhatIsNotARegularFileAtOnce) {
    // A FIFO without a writer would block in open, /dev/zero never ends.
    TempDir dir;
    fs::path fifo = dir.path() / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {fifo, fs::path("/dev/zero"), fs::path("/dev/null")}) {
        // A device that is absent on this system is skipped.
        if (!fs::exists(p)) continue;
        SCOPED_TRACE(p);
        // Runs on another thread so that a load stuck in open becomes a timeout instead of a hung
        // test.
        auto result = std::async(std::launch::async, [p] { return load(p); });
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let a blocked open go before failing.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "the load did not end";
            // Waits for the load anyway, because the future's state and the FIFO must outlive it.
            result.wait();
            if (fd >= 0) ::close(fd);
            continue;
        }
        Outcome o = result.get();
        EXPECT_EQ(o.progress, std::vector<float>{0.05f});
        EXPECT_EQ(o.error(), "通常のファイルではないため読み込めません");
    }
}

TEST(LoadWorker, AFileChangedWhileItIsReadFails) {
    TempDir dir;
    std::string text = "h\n";
    while (text.size() < 200000) text += "row,商品\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, 1000); }},
        {"grown",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary | std::ios::app) << std::string(100000, 'x');
         }},
        {"rewritten at the same size",
         [](const fs::path& p) {
             // The access time is left unchanged, and only the modification time is set, to 10^9
             // seconds. The size stays the same.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the file afresh keeps each case independent of the changes made by the previous
        // one.
        fs::path p = dir.write("changing.csv", text);
        LoadOptions options;
        bool changed = false;
        options.after_read = [&](std::uint64_t) {
            // std::exchange means only the first read triggers the change.
            if (!std::exchange(changed, true)) c.change(p);
        };
        auto [tx, rx] = make_channel<LoadMessage>();
        load_worker_with(std::move(tx), p, options);
        Outcome o = drain(rx);
        expect_well_formed(o);
        EXPECT_EQ(o.error(), "読み込み中にファイルが変更されました");
        // The failure comes before any encoding trial, so 0.82 is never sent.
        EXPECT_LT(o.progress.back(), 0.82f);
    }
    // Unchanged, the same file loads.
    fs::path p = dir.write("steady.csv", text);
    LoadOptions options;
    int reads = 0;
    options.after_read = [&](std::uint64_t) { ++reads; };
    auto [tx, rx] = make_channel<LoadMessage>();
    load_worker_with(std::move(tx), p, options);
    Outcome o = drain(rx);
    ASSERT_TRUE(o.ok()) << o.error();
    // The expected count is four reads for a file of just over 200,000 bytes.
    EXPECT_EQ(reads, 4);
}

// Resident memory of this process, in bytes.
std::size_t resident_bytes() {
    // VmRSS is given in kB. If the line is missing, the function returns 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

TEST(LoadWorker, ARaggedFileTakesMemoryInProportionToItsSize) {
    // 30,000 columns and 5,000 rows of one cell each: padding every row to the
    // header's width would take over a gigabyte.
    TempDir dir;
    std::string text;
    // The header row holds 30,000 columns named c0 to c29999.
    for (int c = 0; c < 30000; ++c) text += (c ? ",c" : "c") + std::to_string(c);
    text += "\n";
    // Each data row holds a single cell.
    for (int r = 0; r < 5000; ++r) text += std::to_string(r) + "\n";
    fs::path p = dir.write("ragged.csv", text);
    const std::size_t before = resident_bytes();
    Outcome o = load(p);
    const std::size_t after = resident_bytes();
    ASSERT_TRUE(o.ok()) << o.error();
    ASSERT_EQ(o.doc().header.size(), 30000u);
    ASSERT_EQ(o.doc().rows.size(), 5000u);
    EXPECT_EQ(o.doc().rows[4999].size(), 1u);
    EXPECT_EQ(o.doc().rows[4999][0], "4999");
    // Columns past the cells a row stores read as empty.
    EXPECT_EQ(o.doc().rows[4999].cell_or_empty(29999), "");
    // Taking the min first keeps the unsigned subtraction from wrapping if resident memory shrank.
    // The allowed growth is under 100 MiB.
    EXPECT_LT(after - std::min(after, before), std::size_t{100} << 20);
}

// Each row has a leading-zero code and a quoted description containing doubled quotes, a comma, a
// CRLF and 200 z.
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
    // The worker runs on its own thread while this thread polls the receiver.
    std::thread worker(load_worker, std::move(tx), p);
    // Poll as the interface does, never waiting on the channel.
    Outcome all;
    for (;;) {
        std::optional<LoadMessage> m;
        RecvStatus s = rx.try_recv(m);
        // Disconnected ends the loop; the worker is joined afterwards.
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
    // Row 123 keeps its leading zero, gets single quotes for the doubled ones, and keeps the
    // embedded CRLF.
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
        // With drop_first set, the receiver is gone before the worker starts. Otherwise it goes
        // while the worker reads; the second reset then acts on an empty optional.
        if (drop_first) receiver.reset();  // a newer load took its place before this one began
        std::atomic<bool> finished{false};
        // mutable lets the lambda move its captured sender into load_worker.
        std::thread worker([&finished, t = std::move(tx), p]() mutable {
            load_worker(std::move(t), p);
            finished = true;
        });
        receiver.reset();  // or while it reads
        worker.join();
        // The worker must return even when no one receives its messages.
        EXPECT_TRUE(finished);
    }
}

TEST(LoadWorker, TheRowsOutliveTheWorkerThread) {
    TempDir dir;
    fs::path p = dir.write("t.csv", product_rows(500));
    auto [tx, rx] = make_channel<LoadMessage>();
    // The thread is joined before draining, so the rows are read after the thread that built them
    // has ended.
    std::thread(load_worker, std::move(tx), p).join();
    Outcome o = drain(rx);
    ASSERT_TRUE(o.ok());
    // Moves the rows out, then destroys the rest of the result, so the rows must stand on their
    // own.
    Rows rows = std::get<LoadedDocument>(std::move(*o.done)).rows;
    o.done.reset();
    EXPECT_EQ(rows[499][0], "0499");
    EXPECT_EQ(rows[499][1], "商品499");
}

}  // namespace
}  // namespace mireldon

namespace mireldon {
namespace {

// Everything a load delivered, as one text to compare: progress values, the
// error or the encoding, header and rows with the number of cells each stores.
std::string summary(const Outcome& o) {
    std::string s;
    // std::to_string prints each float with six decimals.
    for (float f : o.progress) s += std::to_string(f) + " ";
    s += "| done " + std::to_string(o.done_count) + " | ";
    if (!o.ok()) return s + "error " + o.error();
    s += standard_name(o.doc().encoding);
    s += "\n";
    auto cells = [&](const std::vector<std::string>& v) {
        for (const std::string& c : v) s += "[" + c + "]";
        s += "\n";
    };
    cells(o.doc().header);
    for (const Row& r : o.doc().rows) {
        // The stored cell count is included so that two rows with equal text but different stored
        // widths still differ.
        s += std::to_string(r.size()) + ":";
        cells(r.to_strings());
    }
    return s;
}

// Parallelism is passed as {threads, chunk}; limit caps the bytes per record.
Outcome load_bytes(const std::string& text, const Parallelism& parallel,
                   std::size_t limit = largest_record_bytes) {
    auto [tx, rx] = make_channel<LoadMessage>();
    BigBuffer bytes;
    bytes.append(text);
    load_from_bytes(tx, "mem.csv", std::move(bytes), limit, parallel);
    return drain(rx);
}

// clang-format off
const std::string kAwkwardInputs[] = {
    // quoted line breaks and doubled quotes
    "a,b\r\n\"x\r\ny\",\"he said \"\"hi\"\"\"\r\n\"\"\"\",z\n1,\"2\n3\"tail,\"\"\n\"\",\"\"\"\"\"\"\n",
    // quotes inside unquoted fields and after a closing quote
    "a\"b,c\"\n\"d\"e\"f,g\n\"\"\"x\"y\"\",\"\n,\n",
    // byte-order marks: the decoder's, then a second one, then one inside a field
    "\xEF\xBB\xBF\xEF\xBB\xBFh1,h2\n\xEF\xBB\xBF" "1,2\n",
    // CR-only lines and empty lines
    "a,b\r1,2\r\r3\r\n\r\n4,\"5\r6\"\r",
    // UTF-8 across the boundaries
    "名前,説明\n商品,\"説明\n𠮷,\"\"x\"\"\"\n\t0123,\t\tb\n",
    // Shift_JIS, lead bytes in every position
    "\x8F\xA4\x95\x69,\x83\x5C\r\n1,\"\x83\x5C\x83\x5C\n\x83\x5C\"\r\n\xB1\xB2,\x8F\xA4\n\x83\x5C\n",
    // malformed for both encodings, twice
    "h,i\n1,2\n\xA0,3\n4,5\n6,7\n8,\xFF\n9,10\n",
    // malformed UTF-8 late, well-formed Shift_JIS
    "h,i\n1,2\n3,4\n5,\x83\x5C\n",
    // a Shift_JIS lead byte before a line feed: malformed
    "h\n1\n\x83\n2\n",
    // Shift_JIS half-width katakana and 80 at line starts and ends
    "\xB1,\x80\n\x80,\xDF\r\n\x83\x5C\n\xA1\n",
    // a malformed Shift_JIS byte just after a late line feed
    "h\n\x83\x5C\n1\n\x83\x5C,2\n\xA0\n3\n",
    // an unclosed quote
    "a,b\n1,\"open\n2,3\n\"\"\n",
    // ragged rows
    "a,b,c\n1\n1,2,3,4\n,,\n\n",
    "", "\r\n\n\r", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n", "only\n", "x",
    // UTF-16 (decoded on one thread, read in pieces)
    utf16(u"名前,code\r\n\"𠮷\n\",2\n", true),
};
// clang-format on

TEST(ParallelLoad, EveryChunkSizeGivesTheOneThreadResultThread) {
    for (const std::string& text : kAwkwardInputs) {
        for (std::size_t limit : {largest_record_bytes, std::size_t{6}}) {
            // The one-thread result is the reference. The six-byte limit also brings the
            // record-size errors into the comparison.
            const std::string one = summary(load_bytes(text, {1, 0}, limit));
            // Chunk sizes from 1 up to one past the input length, so every split point is covered,
            // plus a chunk bigger than the input.
            for (std::size_t chunk = 1; chunk <= text.size() + 1; ++chunk) {
                SCOPED_TRACE("input " + ::testing::PrintToString(text) + ", chunk " +
                             std::to_string(chunk) + ", limit " + std::to_string(limit));
                // ASSERT stops at the first mismatch, which keeps the trace output to a single
                // case.
                ASSERT_EQ(summary(load_bytes(text, {3, chunk}, limit)), one);
            }
        }
    }
}

TEST(ParallelLoad, MalformedBytesInSeveralPiecesFailAsOnePassThread) {
    // Malformed bytes land in the second and the fourth piece.
    std::string text = "h,i\n";
    for (int piece = 1; piece <= 5; ++piece) {
        std::string line = std::to_string(piece) + ",";
        while (text.size() + line.size() < static_cast<std::size_t>(piece) * 64 - 1) line += "x";
        if (piece == 2) line[line.size() - 3] = '\xA0';
        if (piece == 4) line[line.size() - 5] = '\xFF';
        text += line + "\n";
    }
    // Four threads with 64-byte pieces; the failure must be the same Shift_JIS error a single pass
    // gives.
    const Outcome o = load_bytes(text, {4, 64});
    EXPECT_EQ(o.error(), "Shift_JIS のデコードに失敗しました");
    EXPECT_EQ(summary(o), summary(load_bytes(text, {1, 0})));
}

// A generated product list: quoted HTML with line breaks and doubled quotes,
// leading-zero codes, blanks and ragged rows; in Shift_JIS bytes when asked.
std::string generated_list(int rows, bool shift_jis) {
    const std::string name = shift_jis ? "\x8F\xA4\x95\x69" : "商品";  // 商品
    const std::string so = shift_jis ? "\x83\x5C" : "ソ";
    // The fixed seed gives both encodings the same row structure.
    std::mt19937 gen(7);
    std::string text = "code,name,desc,price,blank\r\n";
    for (int i = 0; i < rows; ++i) {
        // Each code starts with a TAB and a zero.
        text += "\t0" + std::to_string(i) + "," + name + so + std::to_string(i) +
                ",\"<p class=\"\"x\"\">";
        // Between zero and four runs, each holding a comma, a CRLF and up to 89 z.
        for (unsigned k = gen() % 5; k > 0; --k)
            text += so + ", \r\n" + std::string(gen() % 90, 'z');
        text += "</p>\"";
        // Row endings: price and an empty blank (5 cells), the description alone (3), five fields
        // plus extra (6), or an empty quoted field ended by a lone CR (4).
        switch (gen() % 4) {
            case 0:
                text += ",100,\r\n";
                break;
            case 1:
                text += "\r\n";
                break;
            case 2:
                text += "," + std::to_string(gen() % 1000) + ",,extra\n";
                break;
            default:
                text += ",\"\"\r";
                break;
        }
    }
    return text;
}

TEST(ParallelLoad, AGeneratedListReadsTheSameOnSeveralThreadsThread) {
    TempDir dir;
    for (bool shift_jis : {false, true}) {
        SCOPED_TRACE(shift_jis ? "Shift_JIS" : "UTF-8");
        // The file is rewritten for each encoding.
        const fs::path p = dir.write("list.csv", generated_list(30000, shift_jis));
        auto load_with = [&](const LoadOptions& options) {
            auto [tx, rx] = make_channel<LoadMessage>();
            load_worker_with(std::move(tx), p, options);
            Outcome o = drain(rx);
            expect_well_formed(o);
            return o;
        };
        LoadOptions one;
        one.threads = 1;
        // The one-thread load is the reference every other setting must match.
        const Outcome expected = load_with(one);
        ASSERT_TRUE(expected.ok()) << expected.error();
        EXPECT_EQ(expected.doc().rows.size(), 30000u);
        EXPECT_EQ(expected.doc().encoding, shift_jis ? FileEncoding::ShiftJis : FileEncoding::Utf8);
        const std::string want = summary(expected);
        for (std::size_t chunk :
             {std::size_t{0}, std::size_t{65536}, std::size_t{100003}, std::size_t{1} << 20}) {
            SCOPED_TRACE(chunk);
            LoadOptions many;
            many.threads = 4;
            many.parallel_from = 0;
            many.chunk = chunk;
            EXPECT_EQ(summary(load_with(many)), want);
        }
        // The machine's own choice for a file of this size.
        EXPECT_EQ(summary(load_with(LoadOptions{})), want);
    }
}

TEST(ParallelLoad, AFileCutWhileItIsReadInRangesFailsThread) {
    TempDir dir;
    const fs::path p = dir.write("cut.csv", generated_list(5000, false));
    LoadOptions options;
    options.threads = 3;
    options.parallel_from = 0;
    options.chunk = 65536;
    bool cut = false;
    options.after_read = [&](std::uint64_t) {
        // Cuts the file to 1,000 bytes after the first read only.
        if (!std::exchange(cut, true)) fs::resize_file(p, 1000);
    };
    auto [tx, rx] = make_channel<LoadMessage>();
    load_worker_with(std::move(tx), p, options);
    Outcome o = drain(rx);
    expect_well_formed(o);
    EXPECT_EQ(o.error(), "読み込み中にファイルが変更されました");
}

}  // namespace
}  // namespace mireldon

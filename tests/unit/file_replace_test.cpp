#include "csv_io/file_replace.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mireldon {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

class FileReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/file_replace_test.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(FileReplace, NewFileGetsTheBytesAndTheUmasksMode) {
    mode_t old_mask = ::umask(027);
    fs::path target = dir / "新規.csv";
    std::optional<std::string> err = write_file_replacing(target, "\"a\"\n");
    ::umask(old_mask);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(read_all(target), "\"a\"\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"新規.csv"});
}

TEST_F(FileReplace, ReplacedFileKeepsItsModeAndLosesItsOldBytes) {
    fs::path target = dir / "items.csv";
    write_all(target, std::string(100000, 'o'));
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(mode_of(target), 0604u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"items.csv"});
}

TEST_F(FileReplace, EmptyBytesMakeAnEmptyFile) {
    fs::path target = dir / "empty.csv";
    write_all(target, "old");
    ASSERT_FALSE(write_file_replacing(target, ""));
    EXPECT_EQ(read_all(target), "");
}

TEST_F(FileReplace, RelativeTargetIsWrittenInTheWorkingFolder) {
    fs::path cwd = fs::current_path();
    fs::current_path(dir);
    std::optional<std::string> err = write_file_replacing("rel.csv", "x");
    fs::current_path(cwd);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(read_all(dir / "rel.csv"), "x");
}

TEST_F(FileReplace, LinkIsFollowedAndStaysALink) {
    fs::path real = dir / "real.csv";
    fs::path link = dir / "link.csv";
    write_all(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("real.csv", link);
    ASSERT_FALSE(write_file_replacing(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_all(real), "new");
    EXPECT_EQ(mode_of(real), 0600u);
}

// Write functions a test injects; plain functions, so their state is global.
int g_calls = 0;

ssize_t half_then_no_space(int fd, const void* data, std::size_t size) {
    if (g_calls++ == 0) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

ssize_t fails_at_once(int, const void*, std::size_t) {
    errno = EIO;
    return -1;
}

ssize_t interrupted_and_short(int fd, const void* data, std::size_t size) {
    if (g_calls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 7));
}

ssize_t writes_nothing(int, const void*, std::size_t) { return 0; }

struct InjectedCase {
    const char* name;
    WriteFunction write;
    std::string error;
};

TEST_F(FileReplace, WriteErrorLeavesTheOldFileAsItWas) {
    const InjectedCase cases[] = {
        {"no space after a partial write", half_then_no_space,
         "No space left on device (os error 28)"},
        {"failure on the first write", fails_at_once, "Input/output error (os error 5)"},
        {"no progress", writes_nothing, "Input/output error (os error 5)"},
    };
    fs::path target = dir / "items.csv";
    std::string old_bytes = "\"品番\"\n\"\t0123\"\n" + std::string(50000, 'z');
    for (const InjectedCase& c : cases) {
        write_all(target, old_bytes);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        g_calls = 0;
        std::optional<std::string> err =
            write_file_replacing(target, std::string(200000, 'n'), c.write);
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(*err, c.error) << c.name;
        EXPECT_EQ(read_all(target), old_bytes) << c.name;
        EXPECT_EQ(mode_of(target), 0644u) << c.name;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"items.csv"}) << c.name;
    }
}

TEST_F(FileReplace, InterruptedAndShortWritesAreContinued) {
    fs::path target = dir / "items.csv";
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += std::to_string(i) + ",";
    g_calls = 0;
    ASSERT_FALSE(write_file_replacing(target, bytes, interrupted_and_short));
    EXPECT_EQ(read_all(target), bytes);
}

TEST_F(FileReplace, MissingFolderCannotBeCreated) {
    fs::path target = dir / "無い" / "x.csv";
    EXPECT_EQ(write_file_replacing(target, "a"), "ファイルを作成できません " + target.string());
    EXPECT_FALSE(fs::exists(dir / "無い"));
}

TEST_F(FileReplace, PathIsShownWithReplacementCharacters) {
    fs::path target = dir / "ab\xff\xfe" / "x.csv";
    std::string shown = dir.string() + "/ab\uFFFD\uFFFD/x.csv";
    EXPECT_EQ(write_file_replacing(target, "a"), "ファイルを作成できません " + shown);
}

TEST_F(FileReplace, FolderOrFileInThePathIsLeftAlone) {
    fs::path folder = dir / "data.csv";
    fs::create_directory(folder);
    write_all(folder / "inside.txt", "keep");
    EXPECT_EQ(write_file_replacing(folder, "a"), "ファイルを作成できません " + folder.string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(read_all(folder / "inside.txt"), "keep");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"data.csv"});

    // A file where a folder should be.
    fs::path plain = dir / "plain";
    write_all(plain, "p");
    EXPECT_EQ(write_file_replacing(plain / "x.csv", "a"),
              "ファイルを作成できません " + (plain / "x.csv").string());
    EXPECT_EQ(read_all(plain), "p");
}

TEST_F(FileReplace, PipeIsNotReplaced) {
    fs::path fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(write_file_replacing(fifo, "a"), "ファイルを作成できません " + fifo.string());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FileReplace, ReadOnlyFolderCannotTakeTheFile) {
    if (::geteuid() == 0) {
        // Root writes into any folder; a read-only mount shows the same path honestly.
        fs::path mnt = dir / "ro";
        fs::create_directory(mnt);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a read-only file system here";
        std::optional<std::string> err = write_file_replacing(mnt / "x.csv", "a");
        ::umount(mnt.c_str());
        EXPECT_EQ(err, "ファイルを作成できません " + (mnt / "x.csv").string());
        return;
    }
    fs::path ro = dir / "ro";
    fs::create_directory(ro);
    ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
    EXPECT_EQ(write_file_replacing(ro / "x.csv", "a"),
              "ファイルを作成できません " + (ro / "x.csv").string());
    ::chmod(ro.c_str(), 0755);
}

TEST_F(FileReplace, FullFileSystemLeavesTheOldFileAsItWas) {
    fs::path mnt = dir / "small";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    fs::path target = mnt / "items.csv";
    std::string old_bytes(20000, 'o');
    write_all(target, old_bytes);
    std::optional<std::string> err = write_file_replacing(target, std::string(200000, 'n'));
    std::string after = read_all(target);
    std::vector<std::string> names = names_in(mnt);
    ::umount(mnt.c_str());
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "No space left on device (os error 28)");
    EXPECT_EQ(after, old_bytes);
    EXPECT_EQ(names, std::vector<std::string>{"items.csv"});
}

}  // namespace
}  // namespace mireldon

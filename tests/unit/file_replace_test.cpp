#include "csv_io/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "csv_io/text_decode.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

using test::read_file;

namespace fs = std::filesystem;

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

// `names` with `more`, in the order names_in gives.
std::vector<std::string> sorted(std::vector<std::string> names,
                                const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a file holding `bytes` and locks it, as a running save holds the file it writes;
// the descriptor that holds the lock, -1 when it cannot be made.
int locked_file(const fs::path& p, const std::string& bytes) {
    write_all(p, bytes);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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
    EXPECT_EQ(read_file(target), "\"a\"\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"新規.csv"});
}

TEST_F(FileReplace, ReplacedFileKeepsItsModeAndLosesItsOldBytes) {
    fs::path target = dir / "items.csv";
    write_all(target, std::string(100000, 'o'));
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0604u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"items.csv"});
}

TEST_F(FileReplace, EmptyBytesMakeAnEmptyFile) {
    fs::path target = dir / "empty.csv";
    write_all(target, "old");
    ASSERT_FALSE(write_file_replacing(target, ""));
    EXPECT_EQ(read_file(target), "");
}

TEST_F(FileReplace, RelativeTargetIsWrittenInTheWorkingFolder) {
    fs::path cwd = fs::current_path();
    fs::current_path(dir);
    std::optional<std::string> err = write_file_replacing("rel.csv", "x");
    fs::current_path(cwd);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(read_file(dir / "rel.csv"), "x");
}

TEST_F(FileReplace, LinkIsFollowedAndStaysALink) {
    fs::path real = dir / "real.csv";
    fs::path link = dir / "link.csv";
    write_all(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("real.csv", link);
    ASSERT_FALSE(write_file_replacing(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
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

// Writes half of the first piece and is killed, as a save is that the user ends.
ssize_t half_then_killed(int fd, const void* data, std::size_t size) {
    [[maybe_unused]] ssize_t n = ::write(fd, data, size / 2);
    ::fsync(fd);
    ::raise(SIGKILL);
    return -1;
}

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
        EXPECT_EQ(read_file(target), old_bytes) << c.name;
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
    EXPECT_EQ(read_file(target), bytes);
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
    EXPECT_EQ(read_file(folder / "inside.txt"), "keep");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"data.csv"});

    // A file where a folder should be.
    fs::path plain = dir / "plain";
    write_all(plain, "p");
    EXPECT_EQ(write_file_replacing(plain / "x.csv", "a"),
              "ファイルを作成できません " + (plain / "x.csv").string());
    EXPECT_EQ(read_file(plain), "p");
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
    std::string after = read_file(target);
    std::vector<std::string> names = names_in(mnt);
    ::umount(mnt.c_str());
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "No space left on device (os error 28)");
    EXPECT_EQ(after, old_bytes);
    EXPECT_EQ(names, std::vector<std::string>{"items.csv"});
}

// ---- rights, owners, links: the cases that need real files and, as root, another user

using test::as_other_user;
using test::nobody;
using test::other_group;
constexpr uid_t third_owner = 1234;  // an owner that is neither root nor the saver

struct FileFacts {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    ino_t ino;
    nlink_t links;
};

FileFacts facts_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_ino, st.st_nlink};
}

std::string outcome(const std::optional<std::string>& err) { return err ? *err : "ok"; }

// A folder nobody can use as the test needs: `mode` and owned by root.
fs::path folder(const fs::path& parent, const char* name, mode_t mode) {
    fs::path p = parent / name;
    fs::create_directory(p);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
}

fs::path file(const fs::path& dir, const char* name, const std::string& bytes, uid_t uid, gid_t gid,
              mode_t mode) {
    fs::path p = dir / name;
    write_all(p, bytes);
    EXPECT_EQ(::chown(p.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
}

// A folder inside the test's own that anyone may write.
fs::path open_to_everyone(const fs::path& dir) {
    EXPECT_EQ(::chmod(dir.c_str(), 0755), 0);
    return folder(dir, "open", 0777);
}

TEST_F(FileReplace, FileTheUserMayNotWriteIsRefusedAndLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up other owners";
    fs::path open_dir = open_to_everyone(dir);
    const struct {
        const char* name;
        uid_t uid;
        mode_t mode;
    } cases[] = {
        {"own file, mode 0444", nobody, 0444},
        {"root's file without write for others", 0, 0644},
        {"a third user's file, group not the saver's", third_owner, 0664},
    };
    for (const auto& c : cases) {
        fs::path target = file(open_dir, "items.csv", "old", c.uid, third_owner, c.mode);
        std::optional<std::string> got =
            as_other_user([&] { return outcome(write_file_replacing(target, "new")); });
        if (!got) GTEST_SKIP() << "cannot become another user here";
        EXPECT_EQ(*got, "ファイルを作成できません " + target.string()) << c.name;
        EXPECT_EQ(read_file(target), "old") << c.name;
        EXPECT_EQ(facts_of(target).uid, c.uid) << c.name;
        EXPECT_EQ(names_in(open_dir), std::vector<std::string>{"items.csv"}) << c.name;
    }
}

// For root, "may write" is what access(2) says: the permission bits do not bind it, a
// read-only file system does.
TEST_F(FileReplace, RootWritesAReadOnlyFileAndKeepsItsMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "a case for root";
    fs::path target = file(dir, "items.csv", "old", third_owner, third_owner, 0444);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    FileFacts f = facts_of(target);
    EXPECT_EQ(f.mode, 0444u);
    EXPECT_EQ(f.uid, third_owner);
    EXPECT_EQ(f.gid, third_owner);
}

TEST_F(FileReplace, ExistingFileOnAReadOnlyFileSystemIsRefused) {
    fs::path mnt = dir / "ro";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    write_all(mnt / "x.csv", "old");
    ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    std::optional<std::string> err = write_file_replacing(mnt / "x.csv", "new");
    std::string after = read_file(mnt / "x.csv");
    ::umount(mnt.c_str());
    EXPECT_EQ(err, "ファイルを作成できません " + (mnt / "x.csv").string());
    EXPECT_EQ(after, "old");
}

// What a rename would change is kept by writing in place: the file stays the same inode
// with its owner, group, mode and links, and no backup is left behind.
TEST_F(FileReplace, SharedFileIsWrittenInPlaceWhenARenameWouldChangeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up other owners";
    fs::path open_dir = open_to_everyone(dir);
    const struct {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {
        {"group-writable file of another owner", third_owner, other_group, 0664},
        {"own file in a group the saver is not in", nobody, third_owner, 0640},
    };
    for (const auto& c : cases) {
        fs::path target =
            file(open_dir, "shared.csv", std::string(30000, 'o'), c.uid, c.gid, c.mode);
        FileFacts before = facts_of(target);
        std::optional<std::string> got =
            as_other_user([&] { return outcome(write_file_replacing(target, "new bytes")); });
        if (!got) GTEST_SKIP() << "cannot become another user here";
        EXPECT_EQ(*got, "ok") << c.name;
        EXPECT_EQ(read_file(target), "new bytes") << c.name;
        FileFacts after = facts_of(target);
        EXPECT_EQ(after.uid, c.uid) << c.name;
        EXPECT_EQ(after.gid, c.gid) << c.name;
        EXPECT_EQ(after.mode, c.mode) << c.name;
        EXPECT_EQ(after.ino, before.ino) << c.name;
        EXPECT_EQ(names_in(open_dir), std::vector<std::string>{"shared.csv"}) << c.name;
    }
}

TEST_F(FileReplace, RootKeepsAnotherOwnersFileThroughTheRename) {
    if (::geteuid() != 0) GTEST_SKIP() << "a case for root";
    fs::path target = file(dir, "theirs.csv", "old", third_owner, other_group, 0640);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    FileFacts f = facts_of(target);
    EXPECT_EQ(f.uid, third_owner);
    EXPECT_EQ(f.gid, other_group);
    EXPECT_EQ(f.mode, 0640u);
}

TEST_F(FileReplace, HardLinkedFileStaysOneFileUnderAllItsNames) {
    fs::path target = dir / "items.csv";
    write_all(target, std::string(10000, 'o'));
    fs::create_hard_link(target, dir / "other-name.csv");
    FileFacts before = facts_of(target);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(dir / "other-name.csv"), "new");
    FileFacts after = facts_of(target);
    EXPECT_EQ(after.ino, before.ino);
    EXPECT_EQ(after.links, 2u);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"items.csv", "other-name.csv"}));
}

// A writable file in a folder the saver may not write: saved in place, the backup in the
// cache folder ($XDG_CACHE_HOME, else ~/.cache) while it is written.
TEST_F(FileReplace, WritableFileInAClosedFolderIsSavedInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to close a folder to its user";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    fs::path closed = folder(dir, "closed", 0755);
    fs::path home = folder(dir, "home", 0777);
    for (bool xdg : {true, false}) {
        fs::path target = file(closed, "items.csv", "old bytes", 0, 0, 0666);
        fs::path cache = xdg ? home / "xdg-cache" : home / ".cache";
        std::optional<std::string> got = as_other_user([&] {
            if (xdg) {
                ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            } else {
                ::unsetenv("XDG_CACHE_HOME");
                ::setenv("HOME", home.c_str(), 1);
            }
            return outcome(write_file_replacing(target, "new"));
        });
        if (!got) GTEST_SKIP() << "cannot become another user here";
        EXPECT_EQ(*got, "ok") << xdg;
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(facts_of(target).uid, 0u);
        EXPECT_EQ(names_in(closed), std::vector<std::string>{"items.csv"});
        EXPECT_TRUE(fs::is_directory(cache / "mireldon")) << xdg;
        EXPECT_TRUE(fs::is_empty(cache / "mireldon")) << "the backup stayed behind";
    }
}

std::string backup_named_in(const std::string& error) {
    const std::string mark = "（元の内容のバックアップ：";
    std::size_t at = error.find(mark);
    if (at == std::string::npos || error.size() < at + mark.size() + 3) return {};
    return error.substr(at + mark.size(), error.size() - at - mark.size() - 3);  // "）"
}

// When writing in place fails after it began, the old bytes stay in the backup and the
// error names it.
TEST_F(FileReplace, FailedWriteInPlaceNamesTheBackup) {
    std::string old_bytes = "\"品番\"\n" + std::string(50000, 'z');
    fs::path target = dir / "items.csv";
    write_all(target, old_bytes);
    fs::create_hard_link(target, dir / "link.csv");
    g_calls = 0;
    std::optional<std::string> err =
        write_file_replacing(target, std::string(200000, 'n'), half_then_no_space);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->rfind("No space left on device (os error 28)（元の内容のバックアップ：", 0), 0u)
        << *err;
    // Beside the file under a name that sorts next to it; a second one gets a number.
    fs::path backup = backup_named_in(*err);
    EXPECT_EQ(backup, dir / "items.csv.mireldon-backup");
    EXPECT_EQ(read_file(backup), old_bytes);
    EXPECT_EQ(facts_of(backup).mode, 0600u);
    const std::string half(100000, 'n');
    EXPECT_EQ(read_file(target).substr(0, half.size()), half);
    write_all(target, "second old");
    g_calls = 0;
    err = write_file_replacing(target, std::string(200000, 'n'), half_then_no_space);
    ASSERT_TRUE(err);
    EXPECT_EQ(fs::path(backup_named_in(*err)), dir / "items.csv.mireldon-backup-2");
    EXPECT_EQ(read_file(dir / "items.csv.mireldon-backup-2"), "second old");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"items.csv", "items.csv.mireldon-backup",
                                                       "items.csv.mireldon-backup-2", "link.csv"}));
    EXPECT_EQ(interrupted_save_backups(target),
              (std::vector<fs::path>{backup, dir / "items.csv.mireldon-backup-2"}));

    if (::geteuid() != 0) return;
    // In a closed folder the backup lies in the cache folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    fs::path closed = folder(dir, "closed", 0755);
    fs::path cache = folder(dir, "cache", 0777);
    fs::path in_closed = file(closed, "items.csv", old_bytes, 0, 0, 0666);
    std::optional<std::string> got = as_other_user([&] {
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        g_calls = 0;
        return outcome(
            write_file_replacing(in_closed, std::string(200000, 'n'), half_then_no_space));
    });
    if (!got) GTEST_SKIP() << "cannot become another user here";
    backup = backup_named_in(*got);
    EXPECT_EQ(backup.parent_path(), cache / "mireldon") << *got;
    // The file's name and a hash of its path: files of one name from other folders meet here.
    const std::string name = backup.filename();
    EXPECT_EQ(name.rfind("items.csv.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("items.csv.").size() + 16 + 16) << name;
    EXPECT_TRUE(name.ends_with(".mireldon-backup")) << name;
    EXPECT_EQ(read_file(backup), old_bytes);
    EXPECT_EQ(facts_of(backup).uid, nobody);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(interrupted_save_backups(in_closed), std::vector<fs::path>{backup});
    EXPECT_TRUE(interrupted_save_backups(target).size() == 2);  // not the other folder's
    ::unsetenv("XDG_CACHE_HOME");
}

// A table that cannot be written fails before anything is touched, also in place.
TEST_F(FileReplace, ProducerErrorLeavesEverythingAsItWas) {
    auto failing = [](const ByteSink& sink) -> std::optional<std::string> {
        sink("partial");
        return std::string("CSVバッファが有効なUTF-8ではありません");
    };
    for (bool linked : {false, true}) {
        fs::path target = dir / "items.csv";
        write_all(target, "old");
        if (linked) fs::create_hard_link(target, dir / "link.csv");
        EXPECT_EQ(write_file_replacing(target, failing), "CSVバッファが有効なUTF-8ではありません");
        EXPECT_EQ(read_file(target), "old");
        std::vector<std::string> expected = {"items.csv"};
        if (linked) expected.push_back("link.csv");
        EXPECT_EQ(names_in(dir), expected);
        fs::remove(dir / "link.csv");
    }
    EXPECT_EQ(write_file_replacing(dir / "new.csv", failing),
              "CSVバッファが有効なUTF-8ではありません");
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
}

// A POSIX access ACL as the kernel stores it in its extended attribute.
std::string acl_xattr(std::vector<std::array<std::uint32_t, 3>> entries) {
    std::string v;
    auto put = [&](std::uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v += static_cast<char>(x >> (8 * i) & 0xFF);
    };
    put(2, 4);  // version
    for (auto [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return v;
}

std::optional<std::string> xattr_of(const fs::path& p, const char* name) {
    char buf[1024];
    ssize_t n = ::getxattr(p.c_str(), name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

TEST_F(FileReplace, ExtendedAttributesAndAclsAreKept) {
    constexpr std::uint32_t none = 0xFFFFFFFF;
    // user::rw-, user:1234:rw-, group::r--, mask::rw-, other::r--
    const std::string acl = acl_xattr({{0x01, 6, none},
                                       {0x02, 6, third_owner},
                                       {0x04, 4, none},
                                       {0x10, 6, none},
                                       {0x20, 4, none}});
    fs::path target = dir / "items.csv";
    write_all(target, "old");
    if (::setxattr(target.c_str(), "user.origin", "shop", 4, 0) != 0)
        GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    bool with_acl =
        ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    FileFacts before = facts_of(target);
    ASSERT_FALSE(write_file_replacing(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(xattr_of(target, "user.origin"), "shop");
    if (with_acl) {
        EXPECT_EQ(xattr_of(target, "system.posix_acl_access"), acl);
    }
    EXPECT_EQ(facts_of(target).mode, before.mode);

    // A folder's default ACL does not give a replaced file one it did not have.
    if (!with_acl) GTEST_SKIP() << "no ACLs here";
    fs::path sub = folder(dir, "sub", 0755);
    const std::string dflt = acl_xattr({{0x01, 7, none},
                                        {0x02, 7, third_owner},
                                        {0x04, 5, none},
                                        {0x10, 7, none},
                                        {0x20, 5, none}});
    write_all(sub / "plain.csv", "old");
    ASSERT_EQ(::chmod((sub / "plain.csv").c_str(), 0644), 0);
    ASSERT_EQ(::setxattr(sub.c_str(), "system.posix_acl_default", dflt.data(), dflt.size(), 0), 0);
    ASSERT_FALSE(write_file_replacing(sub / "plain.csv", "new"));
    EXPECT_EQ(xattr_of(sub / "plain.csv", "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(facts_of(sub / "plain.csv").mode, 0644u);
}

TEST_F(FileReplace, DanglingLinkSavesToTheFileItNamesAndStays) {
    fs::path sub = dir / "sub";
    fs::create_directory(sub);
    fs::create_symlink("missing.csv", dir / "relative.csv");
    fs::create_symlink(sub / "far.csv", dir / "absolute.csv");
    fs::create_symlink("absolute.csv", dir / "chain.csv");
    const struct {
        fs::path link;
        fs::path file;
    } cases[] = {{dir / "relative.csv", dir / "missing.csv"}, {dir / "chain.csv", sub / "far.csv"}};
    for (const auto& c : cases) {
        ASSERT_FALSE(write_file_replacing(c.link, "new")) << c.link;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(read_file(c.file), "new");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "absolute.csv"));

    fs::create_symlink("loop-b.csv", dir / "loop-a.csv");
    fs::create_symlink("loop-a.csv", dir / "loop-b.csv");
    EXPECT_EQ(write_file_replacing(dir / "loop-a.csv", "x"),
              "ファイルを作成できません " + (dir / "loop-a.csv").string());
}

// The name of the file a write goes to, from the descriptor.
std::string g_written_name;

ssize_t note_the_name(int fd, const void* data, std::size_t size) {
    char buf[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n > 0) g_written_name = fs::path(std::string(buf, static_cast<std::size_t>(n))).filename();
    return ::write(fd, data, size);
}

TEST_F(FileReplace, TemporaryNameIsCutBetweenCharacters) {
    // 62 bytes of ASCII, then characters of three bytes: 64 bytes fall inside the first.
    const std::string name = std::string(62, 'a') + "商品一覧.csv";
    for (bool linked : {false, true}) {  // the temporary file, then the file itself in place
        fs::path target = dir / name;
        write_all(target, "old");
        if (linked) fs::create_hard_link(target, dir / "link.csv");
        g_written_name.clear();
        ASSERT_FALSE(write_file_replacing(target, "new", note_the_name));
        if (!linked) {
            EXPECT_TRUE(utf8_valid(g_written_name)) << g_written_name;
            EXPECT_EQ(g_written_name.rfind("." + std::string(62, 'a') + ".", 0), 0u)
                << g_written_name;
        }
        EXPECT_EQ(read_file(target), "new");
        fs::remove(dir / "link.csv");
    }
    // The backup keeps the whole name while the folder's 255 bytes allow it (with the mark
    // and the longest number); a longer name is cut between characters and carries a hash
    // of the whole name. Its name is in the error of a failed write.
    const struct {
        std::string name;
        std::string kept;
        bool hashed;
    } cases[] = {
        {name, name, false},
        {std::string(230, 'a') + "b.csv", std::string(230, 'a') + "b.csv", false},
        {std::string(231, 'a') + "b.csv", std::string(218, 'a'), true},
        // 217 bytes of ASCII, then characters of three bytes: 218 bytes fall in the first.
        {std::string(217, 'a') + "商品一覧商品一覧.csv", std::string(217, 'a'), true},
    };
    for (const auto& c : cases) {
        fs::path target = dir / c.name;
        write_all(target, "old");
        fs::create_hard_link(target, dir / "link.csv");
        g_calls = 0;
        std::optional<std::string> err =
            write_file_replacing(target, std::string(9000, 'n'), half_then_no_space);
        ASSERT_TRUE(err);
        std::string backup = fs::path(backup_named_in(*err)).filename();
        const std::string mark = ".mireldon-backup";
        ASSERT_TRUE(backup.ends_with(mark)) << backup;
        std::string key = backup.substr(0, backup.size() - mark.size());
        if (c.hashed) {
            ASSERT_EQ(key.size(), c.kept.size() + 17) << backup;
            EXPECT_EQ(key[c.kept.size()], '.') << backup;
            EXPECT_TRUE(std::all_of(key.end() - 16, key.end(), ::isxdigit)) << backup;
            key.resize(c.kept.size());
        }
        EXPECT_EQ(key, c.kept) << backup;
        EXPECT_LE(backup.size() + 4, 255u) << backup;  // room for "-100"
        EXPECT_TRUE(utf8_valid(backup)) << backup;
        EXPECT_EQ(interrupted_save_backups(target), std::vector<fs::path>{dir / backup});
        fs::remove(dir / "link.csv");
        fs::remove(dir / backup);
    }
}

// Two long names alike in the bytes a backup's name keeps: each file finds and removes
// only its own backups.
TEST_F(FileReplace, LongNamesAlikeInTheirFirstBytesKeepTheirOwnBackups) {
    std::string lead;
    for (int i = 0; i < 78; ++i) lead += "商";
    const fs::path a = dir / (lead + "XA.csv");
    const fs::path b = dir / (lead + "XB.csv");
    const std::string old_bytes = "\"品番\"\n" + std::string(60000, 'o');
    for (const fs::path& p : {a, b}) {
        write_all(p, old_bytes);
        fs::create_hard_link(p, p.string() + "-link");  // so the killed saves write in place
        ASSERT_EQ(
            test::run_in_child([&] {
                return outcome(write_file_replacing(p, std::string(200000, 'n'), half_then_killed));
            }),
            "killed by signal 9");
    }
    const std::vector<fs::path> of_a = interrupted_save_backups(a);
    const std::vector<fs::path> of_b = interrupted_save_backups(b);
    ASSERT_EQ(of_a.size(), 1u);
    ASSERT_EQ(of_b.size(), 1u);
    EXPECT_NE(of_a, of_b);
    EXPECT_EQ(read_file(of_a[0]), old_bytes);

    ASSERT_FALSE(write_file_replacing(b, "new"));
    EXPECT_TRUE(interrupted_save_backups(b).empty());
    EXPECT_EQ(interrupted_save_backups(a), of_a);
    EXPECT_EQ(read_file(of_a[0]), old_bytes);
    ASSERT_FALSE(write_file_replacing(a, "new"));
    EXPECT_TRUE(interrupted_save_backups(a).empty());
    EXPECT_EQ(names_in(dir).size(), 4u);  // the files and their links
}

// A save killed while it overwrites the file in place leaves the file cut or mixed and
// its whole backup, which is found for the file, also through a link to it. A later save
// that succeeds removes it along with its own.
TEST_F(FileReplace, SaveKilledWhileWritingInPlaceLeavesAFoundBackup) {
    const std::string old_bytes = "\"品番\"\n" + std::string(60000, 'o');
    fs::path target = dir / "items.csv";
    write_all(target, old_bytes);
    fs::create_hard_link(target, dir / "other-name.csv");
    fs::create_symlink("items.csv", dir / "shortcut.csv");
    std::optional<std::string> got = test::run_in_child([&] {
        return outcome(write_file_replacing(target, std::string(200000, 'n'), half_then_killed));
    });
    ASSERT_EQ(got, "killed by signal 9");
    const std::string now = read_file(target);
    EXPECT_NE(now, old_bytes);
    EXPECT_EQ(now.substr(0, 1000), std::string(1000, 'n'));
    const fs::path backup = dir / "items.csv.mireldon-backup";
    EXPECT_EQ(read_file(backup), old_bytes);
    EXPECT_EQ(interrupted_save_backups(target), std::vector<fs::path>{backup});
    EXPECT_EQ(interrupted_save_backups(dir / "shortcut.csv"), std::vector<fs::path>{backup});
    EXPECT_TRUE(interrupted_save_backups(backup).empty());

    ASSERT_FALSE(write_file_replacing(dir / "shortcut.csv", "new"));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"items.csv", "other-name.csv", "shortcut.csv"}));
    EXPECT_TRUE(interrupted_save_backups(target).empty());
}

// A save that succeeds, either way of saving, removes every backup that killed saves of
// its file left, beside it and in the cache folder; nothing else: not another file's
// backups, not names that only look like a backup's, not the backup a running save holds.
TEST_F(FileReplace, SuccessfulSaveRemovesEveryBackupOfItsFileAndNothingElse) {
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const fs::path cache = folder(dir, "cache", 0777);
    const fs::path cache_files = folder(cache, "mireldon", 0777);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::vector<std::string> kept_beside = {
        "items.csv.mireldon-backup-notes",
        "items.csv.mireldon-backup-",
        "items.csv.mireldon-backup-2.csv",
        "items.csv.mireldon-backup-x2",
        "items.csv.mireldon-backup.tmp",
        ".items.csv.mireldon-backup",
        "xitems.csv.mireldon-backup",
        "other.csv.mireldon-backup",
        "items.mireldon-backup",
        // Numbers the program never writes.
        "items.csv.mireldon-backup-0",
        "items.csv.mireldon-backup-1",
        "items.csv.mireldon-backup-007",
        "items.csv.mireldon-backup-02",
        "items.csv.mireldon-backup-101",
        "items.csv.mireldon-backup-+3",
    };
    // Another folder's items.csv, and a name the cache never gets.
    const std::vector<std::string> kept_in_cache = {"items.csv.0123456789abcdef.mireldon-backup",
                                                    "items.csv.mireldon-backup"};
    const std::string old_bytes = "\"品番\"\n" + std::string(60000, 'o');
    for (bool linked : {false, true}) {
        const fs::path shop = folder(dir, "shop", 0755);
        const fs::path target = file(shop, "items.csv", old_bytes, ::getuid(), ::getgid(), 0666);
        fs::create_hard_link(target, shop / "link.csv");  // so the killed saves write in place
        auto killed = [&] {
            return outcome(
                write_file_replacing(target, std::string(200000, 'n'), half_then_killed));
        };
        ASSERT_EQ(test::run_in_child(killed), "killed by signal 9");
        ASSERT_EQ(test::run_in_child(killed), "killed by signal 9");
        std::vector<fs::path> backups = {shop / "items.csv.mireldon-backup",
                                         shop / "items.csv.mireldon-backup-2"};
        // Another user, who may write the file but not its folder, leaves one in the cache.
        if (std::optional<std::string> got = as_other_user(killed)) {
            ASSERT_EQ(got, "killed by signal 9");
            ASSERT_EQ(names_in(cache_files).size(), 1u);
            backups.insert(backups.begin(), cache_files / names_in(cache_files)[0]);
            write_all(backups[0].string() + "-notes", "x");
        }
        ASSERT_EQ(interrupted_save_backups(target), backups);
        for (const std::string& n : kept_beside) write_all(shop / n, "x");
        for (const std::string& n : kept_in_cache) write_all(cache_files / n, "x");
        // A save running meanwhile holds its backup.
        const fs::path running = shop / "items.csv.mireldon-backup-7";
        int held = locked_file(running, "being saved");
        ASSERT_GE(held, 0);
        if (!linked) fs::remove(shop / "link.csv");  // saved through a new file

        ASSERT_FALSE(write_file_replacing(target, "new")) << linked;
        ::close(held);
        EXPECT_EQ(read_file(target), "new");
        std::vector<std::string> beside = {"items.csv", "items.csv.mireldon-backup-7"};
        if (linked) beside.push_back("link.csv");
        EXPECT_EQ(names_in(shop), sorted(kept_beside, beside)) << linked;
        std::vector<std::string> in_cache;
        if (backups.size() == 3) in_cache.push_back(backups[0].filename().string() + "-notes");
        EXPECT_EQ(names_in(cache_files), sorted(kept_in_cache, in_cache)) << linked;
        EXPECT_EQ(interrupted_save_backups(target), std::vector<fs::path>{running}) << linked;
        fs::remove_all(shop);
        for (const auto& e : fs::directory_iterator(cache_files)) fs::remove(e.path());
    }
    ::unsetenv("XDG_CACHE_HOME");
}

const std::string save_running_text =
    "このファイルの別の保存が実行中です。その保存が終わってから、もう一度保存してください。";

// What a second save of the file, started while the first writes it, found and left.
struct SecondSave {
    std::string outcome;
    std::vector<std::string> names_before, names_after;
    std::string bytes_before, bytes_after;
    std::string backup_after;  // the first save's backup, when it writes in place
};

fs::path g_target;
bool g_second_as_other_user = false;
std::optional<SecondSave> g_second;

// Holds the first save at its first write, after its backup (when it writes in place)
// and before any byte of the file changes, and runs a second save of the same file.
ssize_t second_save_meanwhile(int fd, const void* data, std::size_t size) {
    if (!g_second) {
        SecondSave seen;
        seen.names_before = names_in(g_target.parent_path());
        seen.bytes_before = read_file(g_target);
        auto save = [] { return outcome(write_file_replacing(g_target, "meanwhile")); };
        std::optional<std::string> got = g_second_as_other_user ? as_other_user(save) : save();
        seen.outcome = got.value_or("cannot become another user here");
        seen.names_after = names_in(g_target.parent_path());
        seen.bytes_after = read_file(g_target);
        seen.backup_after = read_file(g_target.string() + ".mireldon-backup");
        g_second = seen;
    }
    return ::write(fd, data, size);
}

// Two saves of one file never overlap: one that starts while another writes the file
// fails at once with a box's text and leaves the file and the other's backup alone, by
// either way of saving and whoever runs it; the first then ends whole.
TEST_F(FileReplace, SecondSaveWhileOneRunsFailsAndLeavesItAlone) {
    const struct {
        const char* name;
        bool in_place;
        bool other_user;
    } cases[] = {
        {"through a new file", false, false},
        {"in place", true, false},
        {"through a new file, another user", false, true},
        {"in place, another user", true, true},
    };
    const fs::path shared = open_to_everyone(dir);
    const std::string old_bytes = "\"品番\"\n" + std::string(60000, 'o');
    const std::string new_bytes(200000, 'n');
    for (const auto& c : cases) {
        if (c.other_user && ::geteuid() != 0) continue;  // needs root to become another user
        // A file of the shared group that the other user may write.
        g_target = shared / "items.csv";
        write_all(g_target, old_bytes);
        if (c.other_user) {
            ASSERT_EQ(::chown(g_target.c_str(), 0, other_group), 0);
        }
        ASSERT_EQ(::chmod(g_target.c_str(), 0664), 0);
        if (c.in_place) fs::create_hard_link(g_target, shared / "link.csv");
        g_second_as_other_user = c.other_user;
        g_second.reset();

        EXPECT_EQ(outcome(write_file_replacing(g_target, new_bytes, second_save_meanwhile)), "ok")
            << c.name;
        ASSERT_TRUE(g_second) << c.name;
        EXPECT_EQ(g_second->outcome, save_running_text) << c.name;
        EXPECT_EQ(g_second->names_after, g_second->names_before) << c.name;
        EXPECT_TRUE(g_second->bytes_after == g_second->bytes_before) << c.name;
        if (c.in_place) {
            EXPECT_TRUE(g_second->backup_after == old_bytes) << c.name;
        } else {
            EXPECT_TRUE(g_second->bytes_after == old_bytes) << c.name;
        }
        EXPECT_TRUE(read_file(g_target) == new_bytes) << c.name;
        std::vector<std::string> names = {"items.csv"};
        if (c.in_place) names.push_back("link.csv");
        EXPECT_EQ(names_in(shared), names) << c.name;
        fs::remove(shared / "link.csv");
    }
}

// Every name of the file shares its lock: a hard link, a symbolic link.
TEST_F(FileReplace, FileLockedThroughAnyOfItsNamesIsNotSaved) {
    const fs::path target = dir / "items.csv";
    fs::create_symlink("items.csv", dir / "shortcut.csv");
    int held = locked_file(target, "being saved");
    ASSERT_GE(held, 0);
    fs::create_hard_link(target, dir / "link.csv");
    for (const char* name : {"items.csv", "link.csv", "shortcut.csv"})
        EXPECT_EQ(write_file_replacing(dir / name, "new"), save_running_text) << name;
    ::close(held);
    EXPECT_EQ(read_file(target), "being saved");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"items.csv", "link.csv", "shortcut.csv"}));
    EXPECT_FALSE(write_file_replacing(dir / "link.csv", "new"));
    EXPECT_EQ(read_file(target), "new");
}

fs::path g_new_file;
std::string g_made_meanwhile;

ssize_t new_file_made_meanwhile(int fd, const void* data, std::size_t size) {
    if (g_made_meanwhile.empty())
        g_made_meanwhile = outcome(write_file_replacing(g_new_file, "meanwhile"));
    return ::write(fd, data, size);
}

// A file that is not there yet has nothing to lock: of two saves that make it, the one
// that ends first has it, and the other fails without writing over it.
TEST_F(FileReplace, TwoSavesMakingOneNewFileNeverMix) {
    g_new_file = dir / "new.csv";
    g_made_meanwhile.clear();
    EXPECT_EQ(write_file_replacing(g_new_file, std::string(100000, 'n'), new_file_made_meanwhile),
              save_running_text);
    EXPECT_EQ(g_made_meanwhile, "ok");
    EXPECT_EQ(read_file(g_new_file), "meanwhile");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"new.csv"});
}

// In a folder others share, the backup of one user's killed save goes with another user's
// save that succeeds, though that user may not open it to see whether a save holds it.
TEST_F(FileReplace, SuccessfulSaveRemovesAnotherUsersBackup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up other owners";
    fs::path open_dir = open_to_everyone(dir);
    fs::path target = file(open_dir, "shared.csv", std::string(60000, 'o'), 0, 0, 0666);
    fs::create_hard_link(target, open_dir / "link.csv");
    ASSERT_EQ(test::run_in_child([&] {
                  return outcome(
                      write_file_replacing(target, std::string(200000, 'n'), half_then_killed));
              }),
              "killed by signal 9");
    ASSERT_EQ(facts_of(open_dir / "shared.csv.mireldon-backup").mode, 0600u);
    std::optional<std::string> got =
        as_other_user([&] { return outcome(write_file_replacing(target, "new")); });
    if (!got) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(*got, "ok");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(open_dir), (std::vector<std::string>{"link.csv", "shared.csv"}));
}

// Temporary files of killed saves go with the next save of their file that succeeds, by
// either way of saving; one that another save holds, and anything not of the program's
// own pattern for that file, stays.
TEST_F(FileReplace, SuccessfulSaveClearsLeftoversOfKilledSaves) {
    for (bool linked : {false, true}) {
        fs::path target = dir / "items.csv";
        write_all(target, std::string(60000, 'o'));
        // A real leftover: a save through a new file, killed half way.
        std::optional<std::string> got = test::run_in_child([&] {
            return outcome(
                write_file_replacing(target, std::string(200000, 'n'), half_then_killed));
        });
        ASSERT_EQ(got, "killed by signal 9");
        std::vector<std::string> after_kill = names_in(dir);
        ASSERT_EQ(after_kill.size(), 2u);
        EXPECT_TRUE(after_kill[0].starts_with(".items.csv.") && after_kill[0].ends_with(".tmp"))
            << after_kill[0];
        const std::vector<std::string> kept = {".items.csv.12345.tmp", ".items.csv.aB3-yZ.tmp",
                                               ".items.csv.aB3xYz.bak", ".other.csv.aB3xYz.tmp",
                                               "items.csv.aB3xYz.tmp"};
        for (const std::string& n : kept) write_all(dir / n, "x");
        int busy = locked_file(dir / ".items.csv.Qw12Er.tmp", "being written");
        ASSERT_GE(busy, 0);
        if (linked) fs::create_hard_link(target, dir / "link.csv");

        ASSERT_FALSE(write_file_replacing(target, "new")) << linked;
        ::close(busy);
        std::vector<std::string> expected = {".items.csv.Qw12Er.tmp", "items.csv"};
        if (linked) expected.push_back("link.csv");
        EXPECT_EQ(names_in(dir), sorted(kept, expected)) << linked;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "items.csv") fs::remove(e.path());
    }
}

// Under a file-size limit, with SIGXFSZ ignored as the program does at start-up, the write
// fails with its error and nothing is left of the attempt.
TEST_F(FileReplace, FileSizeLimitFailsTheSaveAndLeavesTheOldFile) {
    std::string old_bytes(20000, 'o');
    for (bool linked : {false, true}) {
        fs::path target = dir / "items.csv";
        write_all(target, old_bytes);
        if (linked) fs::create_hard_link(target, dir / "link.csv");
        std::optional<std::string> got = test::run_in_child([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{65536, 65536};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(test::child_cannot_set_up);
            return outcome(write_file_replacing(target, std::string(200000, 'n')));
        });
        if (!got) GTEST_SKIP() << "cannot set a file-size limit here";
        EXPECT_EQ(*got, "File too large (os error 27)") << linked;
        EXPECT_EQ(read_file(target), old_bytes) << linked;
        std::vector<std::string> expected = {"items.csv"};
        if (linked) expected.push_back("link.csv");
        EXPECT_EQ(names_in(dir), expected);
    }
}

}  // namespace
}  // namespace mireldon

#include "csv_io/file_replace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "model/lossy_text.h"

namespace mireldon {

namespace {

namespace fs = std::filesystem;

constexpr int name_tries = 100;
// Links followed before giving up, as the kernel does.
constexpr int max_links = 40;
// Bytes of the file's name kept in the temporary names.
constexpr std::size_t name_prefix_bytes = 64;
// A backup's visible name: its key (see backup_key), this mark, and "-2", "-3"... up to
// "-100" when one is there already. It sorts next to the file.
constexpr std::string_view backup_mark = ".mireldon-backup";
// The folder's limit of 255 bytes a name, less the mark and the longest number.
constexpr std::size_t backup_name_room = 255 - backup_mark.size() - 4;
constexpr std::size_t hash_digits = 16;
// The random part of a temporary name and its suffix.
constexpr std::size_t random_length = 6;
constexpr std::string_view temp_suffix = ".tmp";
constexpr std::size_t copy_buffer_bytes = std::size_t{1} << 20;
// Pieces of bytes already in memory handed to the writer.
constexpr std::size_t produce_chunk = std::size_t{4} << 20;

std::string cannot_create(const fs::path& target) {
    return "ファイルを作成できません " + display_path(target);
}

std::string save_running() {
    return "このファイルの別の保存が実行中です。その保存が終わってから、もう一度保存してください。";
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes it and reports the close's own error (a delayed write error shows there).
    int close() {
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// The file a path names: symbolic links in its last component followed, also when the
// last one points at nothing yet. nullopt for a loop.
std::optional<fs::path> resolve_links(const fs::path& target) {
    fs::path p = target;
    for (int hops = 0; hops < max_links; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<std::size_t>(n) >= to.size()) return std::nullopt;
        to.resize(static_cast<std::size_t>(n));
        fs::path next = to;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return std::nullopt;
}

fs::path folder_of(const fs::path& p) {
    fs::path dir = p.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// The first bytes of a name, never cut inside a UTF-8 sequence.
std::string name_prefix(const std::string& name, std::size_t limit = name_prefix_bytes) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    // A sequence has at most three continuation bytes; a longer run is not UTF-8 anyway.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80; ++back)
        --end;
    return name.substr(0, end);
}

std::string random_part() {
    static constexpr char chars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::uniform_int_distribution<int> pick(0, sizeof chars - 2);
    std::string s;
    for (std::size_t i = 0; i < random_length; ++i) s += chars[pick(rd)];
    return s;
}

// The lead of the temporary files made for a file: ".{name prefix}.".
std::string temp_lead(const fs::path& file) {
    return "." + name_prefix(file.filename().native()) + ".";
}

// Creates a new temporary file "{lead}{random}.tmp" in `dir` for `file`, locked for as long
// as it is open, so that a save of the same file clearing leftovers passes it by; -1 with
// errno set.
int create_temp(const fs::path& dir, const fs::path& file, mode_t mode, fs::path& created) {
    const std::string lead = temp_lead(file);
    for (int i = 0; i < name_tries; ++i) {
        created = dir / (lead + random_part() + std::string(temp_suffix));
        int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        struct stat st {};
        // Another save may have taken it for a leftover before the lock: then it is gone.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool is_temp_name(std::string_view name, std::string_view lead) {
    if (name.size() != lead.size() + random_length + temp_suffix.size()) return false;
    if (name.substr(0, lead.size()) != lead || !name.ends_with(temp_suffix)) return false;
    // The letters random_part draws from, whatever the locale says a letter is.
    for (char c : name.substr(lead.size(), random_length))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Removes the regular file at `p` unless a running save holds it locked. One the saver may
// not open, and so cannot test for a lock, is removed only when `unopenable_too`.
void remove_unless_held(const fs::path& p, bool unopenable_too) {
    Fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    if (fd.get() < 0) {
        if (unopenable_too && (errno == EACCES || errno == EPERM) &&
            ::lstat(p.c_str(), &named) == 0 && S_ISREG(named.st_mode))
            ::unlink(p.c_str());
        return;
    }
    if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a save is writing it
    // Still the file that was locked, not one made under the name meanwhile.
    if (::lstat(p.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlink(p.c_str());
}

// Removes the temporary files that killed saves of `file` left in `dir`: those of this
// program's pattern that no running save holds locked.
void clear_leftovers(const fs::path& dir, const fs::path& file) {
    const std::string lead = temp_lead(file);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_temp_name(it->path().filename().native(), lead))
            remove_unless_held(it->path(), false);
}

// Writes each chunk as it comes and asks the kernel to start putting it on the disk at
// once, so that the final fsync finds little left to do. Remembers the first error.
struct ChunkWriter {
    int fd;
    WriteFunction write_fn;
    off_t written = 0;
    int error = 0;

    bool put(std::string_view chunk) {
        if (error == 0) error = write_all(fd, chunk, write_fn);
        if (error != 0) return false;
        if (!chunk.empty())
            ::sync_file_range(fd, written, static_cast<off_t>(chunk.size()), SYNC_FILE_RANGE_WRITE);
        written += static_cast<off_t>(chunk.size());
        return true;
    }
};

// The names in a list as listxattr gives it; nullopt when it cannot be read.
std::optional<std::vector<std::string>> xattr_names(int fd, const fs::path* path) {
    for (;;) {
        ssize_t size = path ? ::listxattr(path->c_str(), nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        ssize_t got = path ? ::listxattr(path->c_str(), list.data(), list.size())
                           : ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return std::nullopt;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
            std::size_t end = list.find('\0', i);
            if (end == std::string::npos) end = static_cast<std::size_t>(got);
            if (end > i) names.push_back(list.substr(i, end - i));
            i = end + 1;
        }
        return names;
    }
}

// Gives the new file exactly the old file's extended attributes (ACLs are among them):
// copies each and removes any the new file got from its folder. False when one cannot be
// set or removed, so the replacement would differ.
bool copy_xattrs(const fs::path& from, int to) {
    auto names = xattr_names(-1, &from);
    auto present = xattr_names(to, nullptr);
    if (!names || !present) return false;
    for (const std::string& name : *present) {
        if (std::find(names->begin(), names->end(), name) != names->end()) continue;
        if (::fremovexattr(to, name.c_str()) != 0) return false;
    }
    for (const std::string& name : *names) {
        ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0) return false;
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

// Tries to give the empty new file the old one's owner, group, attributes and permission
// bits; true when it has all of them, so renaming it over the old one changes nothing
// but the bytes.
bool takes_identity(int fd, const fs::path& old_path, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    // Keeping them takes the right to: as root, or a group the saver belongs to.
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    }
    if (!copy_xattrs(old_path, fd)) return false;
    // Last, as a change of owner clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    if (::fstat(fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// The folder for backups that cannot lie beside their file: $XDG_CACHE_HOME/mireldon, else
// ~/.cache/mireldon.
std::optional<fs::path> cache_folder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home != '/') {
            const passwd* pw = ::getpwuid(::geteuid());
            if (pw == nullptr || pw->pw_dir == nullptr) return std::nullopt;
            home = pw->pw_dir;
        }
        base = fs::path(home) / ".cache";
    }
    return base / "mireldon";
}

// The cache folder, created for the user alone when missing.
std::optional<fs::path> made_cache_folder() {
    std::optional<fs::path> dir = cache_folder();
    if (!dir) return std::nullopt;
    std::error_code ec;
    fs::create_directories(dir->parent_path(), ec);
    if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return dir;
}

// A hash of `text` in hexadecimal digits (FNV-1a).
std::string hash_hex(std::string_view text) {
    std::uint64_t hash = 14695981039346656037u;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211u;
    char hex[hash_digits + 1];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// What a backup's name starts with: the file's name where it fits, so that the backup
// sorts next to it. Where it must be cut, two names alike in their first bytes would meet,
// so the cut name carries a hash of the whole name. In the cache folder, files of one name
// from many folders meet, so the name always carries a hash of the file's whole path.
std::string backup_key(const fs::path& file, bool in_cache) {
    const std::string name = file.filename().native();
    std::string whole = name;
    if (in_cache) {
        std::error_code ec;
        fs::path path = fs::canonical(file, ec);
        if (ec) path = fs::absolute(file, ec).lexically_normal();
        whole = path.native();
    } else if (name.size() <= backup_name_room) {
        return name;
    }
    return name_prefix(name, backup_name_room - (1 + hash_digits)) + "." + hash_hex(whole);
}

std::string backup_name(const std::string& key, int number) {
    std::string name = key + std::string(backup_mark);
    if (number > 1) name += "-" + std::to_string(number);
    return name;
}

// Whether `name` is one that backup_name gives for `key`.
bool is_backup_name(std::string_view name, std::string_view key) {
    const std::string first = std::string(key) + std::string(backup_mark);
    if (name == first) return true;
    if (!name.starts_with(first + "-")) return false;
    const std::string_view digits = name.substr(first.size() + 1);
    int number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Only numbers the program gives, written as it writes them: not "-1", not "-007".
    return ec == std::errc{} && end == digits.data() + digits.size() && number >= 2 &&
           number <= name_tries && std::to_string(number) == digits;
}

// Renames `from` to `to` unless a file has that name; 0 or the error number (EEXIST when
// the name is taken).
int rename_noreplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a link fails just as surely on a taken name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Nor links: a look first, which only a save racing this one can outrun.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Gives the finished backup in `temp` its visible name in `dir`, never over another file.
// Empty when no name could be taken.
fs::path publish_backup(const fs::path& temp, const fs::path& dir, const std::string& key) {
    for (int number = 1; number <= name_tries; ++number) {
        fs::path name = dir / backup_name(key, number);
        int err = rename_noreplace(temp, name);
        if (err == 0) return name;
        if (err != EEXIST) {
            errno = err;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

// Copies the old bytes to a new backup file (only the saver may read it), flushes it and
// only then gives it its visible name, so a backup that can be seen is always whole.
// 0, the error number, or -1 when no file could be made anywhere; `backup` is the visible
// name, `folder` where it went, and `lock` holds it locked, so that another save of the
// file that succeeds meanwhile leaves it.
int write_backup(int from, const fs::path& file, fs::path& backup, fs::path& folder, Fd& lock) {
    backup.clear();
    fs::path temp;
    folder = folder_of(file);
    bool in_cache = false;
    Fd out(create_temp(folder, file, 0600, temp));
    if (out.get() < 0) {
        std::optional<fs::path> dir = made_cache_folder();
        if (dir) out.reset(create_temp(*dir, file, 0600, temp));
        if (out.get() < 0) return -1;
        folder = *dir;
        in_cache = true;
    }
    auto fail = [&](int err) {
        out.reset();
        ::unlink(temp.c_str());
        return err;
    };
    auto buffer = std::make_unique<char[]>(copy_buffer_bytes);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(from, buffer.get(), copy_buffer_bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        if (int err = write_all(out.get(), {buffer.get(), static_cast<std::size_t>(n)}, ::write))
            return fail(err);
        at += n;
    }
    if (::fsync(out.get()) != 0) return fail(errno);
    fs::path shown = publish_backup(temp, folder, backup_key(file, in_cache));
    if (shown.empty()) return fail(errno ? errno : EEXIST);
    // The lock goes with the last descriptor.
    lock.reset(::dup(out.get()));
    if (int closed = out.close(); closed != 0) {
        lock.reset();
        ::unlink(shown.c_str());
        return closed;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    backup = std::move(shown);
    return 0;
}

// After a save of `file` that succeeded, while it still holds the file's lock: the
// temporary files killed saves left beside it (and in `backup_dir` too, when the save kept
// its backup there) go, and so does every backup of it, beside it and in the cache folder,
// as the file is whole again. Holding the lock, the save knows no other save of the file
// is running, so a backup it may not open to test is a killed save's too. (Temporary names
// carry only the first bytes of the name, so those of other files' saves are tested.)
void clear_after_save(const fs::path& file, const fs::path* backup_dir) {
    clear_leftovers(folder_of(file), file);
    if (backup_dir) clear_leftovers(*backup_dir, file);
    for (const fs::path& backup : interrupted_save_backups(file)) remove_unless_held(backup, true);
}

// Two saves of one file must never overlap: written in place, the later one's bytes end
// up inside the earlier one's, and either one's success removes the other's backup. So a
// save holds an exclusive flock on the file from before it reads or writes anything until
// it has ended, and one that finds the lock held fails at once.
//
// The lock is on the file's inode, which every name of it shares (hard links, symbolic
// links), and any user who may save the file can take it: the file is opened for writing,
// which the save needs the right to anyway (and flock over NFS needs for an exclusive
// lock). A rename puts a new inode under the name; the new file is locked from its
// creation until its save has ended, and a save that locked the old inode after the rename
// finds the name moved on and starts again with the new one.
struct FileLock {
    Fd fd;  // holds the lock; -1 when there is no file yet
    bool readable = false;
    struct stat st {};  // the locked file's
};

// Locks the file at `dest` for this save; nullopt, or the error text. No file there is no
// error: the save then makes it, without replacing one that appears meanwhile.
std::optional<std::string> lock_file(const fs::path& dest, const fs::path& target, FileLock& lock) {
    for (int i = 0; i < name_tries; ++i) {
        struct stat named {};
        if (::stat(dest.c_str(), &named) != 0) {
            if (errno == ENOENT) return std::nullopt;
            return cannot_create(target);
        }
        // A folder, a device or a pipe cannot be replaced by a file without destroying it.
        if (!S_ISREG(named.st_mode)) return cannot_create(target);
        // A rename needs only the folder's right; the file's own rights decide.
        if (::faccessat(AT_FDCWD, dest.c_str(), W_OK, AT_EACCESS) != 0)
            return cannot_create(target);
        lock.readable = true;
        lock.fd.reset(::open(dest.c_str(), O_RDWR | O_CLOEXEC));
        if (lock.fd.get() < 0 && errno == EACCES) {
            lock.readable = false;
            lock.fd.reset(::open(dest.c_str(), O_WRONLY | O_CLOEXEC));
        }
        if (lock.fd.get() < 0) {
            if (errno == ENOENT) continue;
            return cannot_create(target);
        }
        if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            lock.fd.reset();
            return err == EWOULDBLOCK ? save_running() : os_error_text(err);
        }
        if (::fstat(lock.fd.get(), &lock.st) != 0) return os_error_text(errno);
        if (::stat(dest.c_str(), &named) == 0 && named.st_dev == lock.st.st_dev &&
            named.st_ino == lock.st.st_ino)
            return std::nullopt;
        lock.fd.reset();  // renamed over or removed meanwhile
    }
    return save_running();
}

// The normal way: a new file beside the old, renamed over it once complete. `fd` holds the
// new file's lock, which stays held until the save has ended.
std::optional<std::string> write_through_temp(Fd& fd, const fs::path& temp, const fs::path& dest,
                                              bool replace, const ByteProducer& produce,
                                              WriteFunction write_fn) {
    auto fail = [&](std::string text) -> std::optional<std::string> {
        fd.reset();
        ::unlink(temp.c_str());
        return text;
    };
    ChunkWriter writer{fd.get(), write_fn};
    std::optional<std::string> made = produce([&](std::string_view c) { return writer.put(c); });
    if (writer.error != 0) return fail(os_error_text(writer.error));
    if (made) return fail(*made);
    if (::fsync(fd.get()) != 0) return fail(os_error_text(errno));
    // The lock goes with the last descriptor.
    Fd lock(::dup(fd.get()));
    if (int closed = fd.close(); closed != 0) return fail(os_error_text(closed));
    if (replace) {
        if (::rename(temp.c_str(), dest.c_str()) != 0) return fail(os_error_text(errno));
    } else if (int err = rename_noreplace(temp, dest); err != 0) {
        // Another save made the file meanwhile.
        return fail(err == EEXIST ? save_running() : os_error_text(err));
    }

    // Make the rename itself durable; the new file is complete either way.
    Fd dir(::open(folder_of(dest).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    clear_after_save(dest, nullptr);
    return std::nullopt;
}

// The careful editor's way: the old bytes kept in a backup, then overwritten in place
// through `fd`, which holds the file's lock.
std::optional<std::string> write_in_place(Fd& fd, const struct stat& st, const fs::path& dest,
                                          const fs::path& target, const ByteProducer& produce,
                                          WriteFunction write_fn) {
    // Made once before anything is touched: a table that cannot be written fails here.
    off_t size = 0;
    if (auto made = produce([&](std::string_view chunk) {
            size += static_cast<off_t>(chunk.size());
            return true;
        }))
        return made;

    fs::path backup, backup_dir;
    Fd backup_lock;
    if (int err = write_backup(fd.get(), dest, backup, backup_dir, backup_lock)) {
        if (err < 0) return cannot_create(target);
        return os_error_text(err);
    }
    // Room for the longer file before any old byte is overwritten, where the file system
    // can say so (a full disk or a file-size limit then fails here, harmlessly).
    if (size > st.st_size && ::fallocate(fd.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        int err = errno;
        [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
        ::unlink(backup.c_str());
        return os_error_text(err);
    }

    auto fail = [&](int err) -> std::optional<std::string> {
        fd.reset();
        return os_error_text(err) + "（元の内容のバックアップ：" + display_path(backup) + "）";
    };
    ChunkWriter writer{fd.get(), write_fn};
    std::optional<std::string> made = produce([&](std::string_view c) { return writer.put(c); });
    if (writer.error != 0) return fail(writer.error);
    if (made) {
        fd.reset();
        return *made + "（元の内容のバックアップ：" + display_path(backup) + "）";
    }
    if (::ftruncate(fd.get(), writer.written) != 0) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    // The file's lock goes with the last descriptor: it stays held until the cleaning ends.
    Fd lock(::dup(fd.get()));
    if (int closed = fd.close(); closed != 0) return fail(closed);
    ::unlink(backup.c_str());
    backup_lock.reset();
    clear_after_save(dest, backup_dir != folder_of(dest) ? &backup_dir : nullptr);
    return std::nullopt;
}

}  // namespace

std::vector<fs::path> interrupted_save_backups(const fs::path& file) {
    std::vector<fs::path> found;
    std::optional<fs::path> resolved = resolve_links(file);
    if (!resolved) return found;
    auto look = [&](const fs::path& dir, bool in_cache) {
        const std::string key = backup_key(*resolved, in_cache);
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (is_backup_name(it->path().filename().native(), key)) found.push_back(it->path());
    };
    look(folder_of(*resolved), false);
    if (std::optional<fs::path> cache = cache_folder()) look(*cache, true);
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::string> write_file_replacing(const fs::path& target, const ByteProducer& produce,
                                                WriteFunction write_fn) {
    if (write_fn == nullptr) write_fn = ::write;

    std::optional<fs::path> resolved = resolve_links(target);
    if (!resolved) return cannot_create(target);
    const fs::path& dest = *resolved;
    FileLock file;
    if (auto refused = lock_file(dest, target, file)) return refused;
    const bool exists = file.fd.get() >= 0;

    if (!exists || file.st.st_nlink == 1) {
        fs::path temp;
        // The mode 0666 lets the umask decide, as for any new file.
        Fd fd(create_temp(folder_of(dest), dest, 0666, temp));
        if (fd.get() < 0) {
            if (!exists) return cannot_create(target);
        } else if (!exists || takes_identity(fd.get(), dest, file.st)) {
            return write_through_temp(fd, temp, dest, exists, produce, write_fn);
        } else {
            fd.reset();
            ::unlink(temp.c_str());
        }
    }
    // Writing in place reads the old bytes for the backup.
    if (!file.readable) return cannot_create(target);
    return write_in_place(file.fd, file.st, dest, target, produce, write_fn);
}

std::optional<std::string> write_file_replacing(const fs::path& target, std::string_view bytes,
                                                WriteFunction write_fn) {
    return write_file_replacing(
        target,
        [bytes](const ByteSink& sink) -> std::optional<std::string> {
            // In pieces, so the disk starts on the first while the next is written.
            for (std::size_t at = 0; at < bytes.size(); at += produce_chunk)
                if (!sink(bytes.substr(at, produce_chunk))) break;
            return std::nullopt;
        },
        write_fn);
}

}  // namespace mireldon

#include "csv_io/file_replace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

constexpr int kNameTries = 100;
// Links followed before giving up, as the kernel does.
constexpr int kMaxLinks = 40;
// Bytes of the file's name kept in the temporary and backup names.
constexpr std::size_t kNamePrefix = 64;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;
// Pieces of bytes already in memory handed to the writer.
constexpr std::size_t kChunk = std::size_t{4} << 20;

std::string cannot_create(const fs::path& target) {
    return "ファイルを作成できません " + display_path(target);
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
    for (int hops = 0; hops < kMaxLinks; ++hops) {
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
std::string name_prefix(const std::string& name) {
    if (name.size() <= kNamePrefix) return name;
    std::size_t end = kNamePrefix;
    // A sequence has at most three continuation bytes; a longer run is not UTF-8 anyway.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80; ++back)
        --end;
    return name.substr(0, end);
}

std::string random_part() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
    std::string s;
    for (int i = 0; i < 6; ++i) s += kChars[pick(rd)];
    return s;
}

// Creates a new file "{lead}{name prefix}.{random}{suffix}" in `dir`; -1 with errno set.
int create_unique(const fs::path& dir, const fs::path& name_of, const char* lead,
                  const char* suffix, mode_t mode, fs::path& created) {
    std::string prefix = name_prefix(name_of.filename().native());
    for (int i = 0; i < kNameTries; ++i) {
        created = dir / (lead + prefix + "." + random_part() + suffix);
        int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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
// ~/.cache/mireldon, created for the user alone when missing.
std::optional<fs::path> backup_folder() {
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
    std::error_code ec;
    fs::path dir = base / "mireldon";
    fs::create_directories(base, ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return dir;
}

// Copies the old bytes to a new backup file (only the saver may read it) and flushes it.
// 0 or the error number; `backup` is empty when none could be created.
int write_backup(int from, const fs::path& file, fs::path& backup) {
    Fd out(create_unique(folder_of(file), file, ".", ".bak", 0600, backup));
    if (out.get() < 0) {
        std::optional<fs::path> dir = backup_folder();
        if (dir) out.reset(create_unique(*dir, file, "", ".bak", 0600, backup));
        if (out.get() < 0) {
            backup.clear();
            return errno ? errno : EACCES;
        }
    }
    auto buffer = std::make_unique<char[]>(kCopyBuffer);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(from, buffer.get(), kCopyBuffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (int err = write_all(out.get(), {buffer.get(), static_cast<std::size_t>(n)}, ::write))
            return err;
        at += n;
    }
    if (::fsync(out.get()) != 0) return errno;
    return out.close();
}

// The normal way: a new file beside the old, renamed over it once complete.
std::optional<std::string> write_through_temp(Fd& fd, const fs::path& temp, const fs::path& dest,
                                              const ByteProducer& produce, WriteFunction write_fn) {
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
    if (int closed = fd.close(); closed != 0) return fail(os_error_text(closed));
    if (::rename(temp.c_str(), dest.c_str()) != 0) return fail(os_error_text(errno));

    // Make the rename itself durable; the new file is complete either way.
    Fd dir(::open(folder_of(dest).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return std::nullopt;
}

// The careful editor's way: the old bytes kept in a backup, then overwritten in place.
std::optional<std::string> write_in_place(const fs::path& dest, const fs::path& target,
                                          const ByteProducer& produce, WriteFunction write_fn) {
    // Made once before anything is touched: a table that cannot be written fails here.
    off_t size = 0;
    if (auto made = produce([&](std::string_view chunk) {
            size += static_cast<off_t>(chunk.size());
            return true;
        }))
        return made;

    Fd fd(::open(dest.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return cannot_create(target);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return os_error_text(errno);

    fs::path backup;
    if (int err = write_backup(fd.get(), dest, backup)) {
        if (backup.empty()) return cannot_create(target);
        ::unlink(backup.c_str());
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
    if (int closed = fd.close(); closed != 0) return fail(closed);
    ::unlink(backup.c_str());
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_replacing(const fs::path& target, const ByteProducer& produce,
                                                WriteFunction write_fn) {
    if (write_fn == nullptr) write_fn = ::write;

    std::optional<fs::path> resolved = resolve_links(target);
    if (!resolved) return cannot_create(target);
    const fs::path& dest = *resolved;
    struct stat st {};
    bool exists = false;
    if (::stat(dest.c_str(), &st) == 0) {
        // A folder, a device or a pipe cannot be replaced by a file without destroying it.
        if (!S_ISREG(st.st_mode)) return cannot_create(target);
        exists = true;
    } else if (errno != ENOENT) {
        return cannot_create(target);
    }
    // A rename needs only the folder's right; the file's own rights decide.
    if (exists && ::faccessat(AT_FDCWD, dest.c_str(), W_OK, AT_EACCESS) != 0)
        return cannot_create(target);

    if (!exists || st.st_nlink == 1) {
        fs::path temp;
        // The mode 0666 lets the umask decide, as for any new file.
        Fd fd(create_unique(folder_of(dest), dest, ".", ".tmp", 0666, temp));
        if (fd.get() < 0) {
            if (!exists) return cannot_create(target);
        } else if (!exists || takes_identity(fd.get(), dest, st)) {
            return write_through_temp(fd, temp, dest, produce, write_fn);
        } else {
            fd.reset();
            ::unlink(temp.c_str());
        }
    }
    return write_in_place(dest, target, produce, write_fn);
}

std::optional<std::string> write_file_replacing(const fs::path& target, std::string_view bytes,
                                                WriteFunction write_fn) {
    return write_file_replacing(
        target,
        [bytes](const ByteSink& sink) -> std::optional<std::string> {
            // In pieces, so the disk starts on the first while the next is written.
            for (std::size_t at = 0; at < bytes.size(); at += kChunk)
                if (!sink(bytes.substr(at, kChunk))) break;
            return std::nullopt;
        },
        write_fn);
}

}  // namespace mireldon

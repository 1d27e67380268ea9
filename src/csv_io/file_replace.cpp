#include "csv_io/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "model/lossy_text.h"

namespace mireldon {

namespace {

constexpr int kNameTries = 100;

std::string cannot_create(const std::filesystem::path& target) {
    return "ファイルを作成できません " + display_path(target);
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

// Creates a hidden file beside `dest`; the mode 0666 lets the umask decide, as for any new file.
int create_temp(const std::filesystem::path& dest, std::filesystem::path& temp, int& err) {
    std::filesystem::path dir = dest.parent_path();
    if (dir.empty()) dir = ".";
    // A short prefix of the name, so a long file name does not make the temporary one too long.
    std::string prefix = dest.filename().native().substr(0, 64);
    for (int i = 0; i < kNameTries; ++i) {
        temp = dir / ("." + prefix + "." + random_part() + ".tmp");
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        err = errno;
        if (err != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

std::optional<std::string> write_file_replacing(const std::filesystem::path& target,
                                                std::string_view bytes, WriteFunction write_fn) {
    // Replace the file a link names, not the link.
    std::filesystem::path dest = target;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        std::filesystem::path real = std::filesystem::canonical(target, ec);
        if (!ec) dest = real;
    }
    bool exists = false;
    if (::stat(dest.c_str(), &st) == 0) {
        // A folder, a device or a pipe cannot be replaced by a file without destroying it.
        if (!S_ISREG(st.st_mode)) return cannot_create(target);
        exists = true;
    } else if (errno != ENOENT) {
        return cannot_create(target);
    }

    std::filesystem::path temp;
    int err = 0;
    int fd = create_temp(dest, temp, err);
    if (fd < 0) return cannot_create(target);

    auto fail = [&](int e) -> std::optional<std::string> {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return os_error_text(e);
    };

    if (exists) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno);
        // Keeping the owner works only with the rights to do so; otherwise the saver owns it.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
    }

    if (int e = write_all(fd, bytes, write_fn); e != 0) return fail(e);
    if (::fsync(fd) != 0) return fail(errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temp.c_str(), dest.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; the new file is complete either way.
    std::filesystem::path dir = dest.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

}  // namespace mireldon

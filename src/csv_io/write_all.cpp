#include "csv_io/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mireldon {

namespace {

// One write call at most this long; Linux writes at most about 2 GiB per call anyway.
constexpr std::size_t max_write = std::size_t{1} << 30;

}  // namespace

int write_all(int fd, std::string_view bytes, WriteFunction write_fn) {
    if (write_fn == nullptr) write_fn = ::write;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write_fn(fd, p, std::min(left, max_write));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress without an error: report it as an I/O error rather than spin.
        if (n == 0) return EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string os_error_text(int err) {
    char buf[256];
    // The GNU strerror_r returns the message, in buf or in static storage.
    const char* msg = strerror_r(err, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

}  // namespace mireldon

#include "app/preview.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "model/lossy_text.h"
#include "platform/platform.h"

namespace mireldon {

namespace {

constexpr std::string_view suffix = ".html";

// file:/// and the full path; a POSIX path brings its own leading "/", which the three
// slashes already stand for.
std::string file_address(const std::filesystem::path& path) {
    std::string text = display_path(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string_view rest = text;
    if (rest.starts_with('/')) rest.remove_prefix(1);
    return "file:///" + std::string(rest);
}

}  // namespace

std::optional<std::string> preview_in_browser(std::string_view html) {
    return preview_in_browser(html, nullptr);
}

std::optional<std::string> preview_in_browser(std::string_view html, WriteFunction write_fn) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) return ec.message();
    dir = std::filesystem::absolute(dir, ec);
    if (ec) return ec.message();

    // mkstemps makes the six random characters and creates the file exclusively (0600),
    // trying another name on a clash.
    std::string name = (dir / ".tmpXXXXXX").native() + std::string(suffix);
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    const std::filesystem::path path = name;
    if (fd < 0) return display_path(path) + ": " + os_error_text(errno);

    int err = write_all(fd, html, write_fn);
    // Linux releases the descriptor also when close is interrupted.
    if (::close(fd) != 0 && errno != EINTR && err == 0) err = errno;
    if (err != 0) {
        ::unlink(path.c_str());
        return display_path(path) + ": " + os_error_text(err);
    }
    // From here on the file is kept, also when the browser does not start.
    const std::string address = file_address(path);
    if (!platform::open_url(address)) return "ブラウザーを起動できません " + address;
    return std::nullopt;
}

}  // namespace mireldon

#include "main/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "model/lossy_text.h"
#include "platform/platform.h"

namespace mireldon {

namespace {

std::terminate_handler previous_hook = nullptr;

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
}

void on_terminate() {
    std::exception_ptr failure = std::current_exception();
    std::string description =
        failure ? describe_failure(failure) : std::string("terminate called without an active exception");
    crash_handler(description);
    if (previous_hook) previous_hook();
    std::abort();
}

}  // namespace

std::string crash_log_entry(std::int64_t unix_seconds, std::string_view description,
                            std::string_view backtrace) {
    std::string entry = "--- PANIC ts=" + std::to_string(unix_seconds < 0 ? 0 : unix_seconds) + " ---\n";
    entry += description;
    entry += "\nbacktrace:\n";
    entry += backtrace;
    entry += "\n\n";
    return entry;
}

std::filesystem::path crash_log_path(const std::optional<std::filesystem::path>& executable) {
    const std::filesystem::path name = "korvane-panic.log";
    if (!executable || !executable->has_parent_path()) return name;
    return executable->parent_path() / name;
}


std::string crash_box_text(std::string_view description, const std::filesystem::path& log) {
    return std::string(description) + "\n\nログを書き出しました：" + display_path(log);
}

void append_crash_log(const std::filesystem::path& log, std::string_view entry) {
    int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string capture_backtrace() {
    void* frames[128];
    int n = ::backtrace(frames, 128);
    std::string out;
    char** names = ::backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%4d: ", i);
        out += line;
        if (names) {
            out += names[i];
        } else {
            std::snprintf(line, sizeof line, "%p", frames[i]);
            out += line;
        }
        if (i + 1 < n) out += '\n';
    }
    std::free(names);
    return out;
}

std::string describe_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

void crash_handler(std::string_view description) {
    std::filesystem::path log = crash_log_path(executable_path());
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    append_crash_log(log, crash_log_entry(seconds, description, capture_backtrace()));
    platform::message_box("予期しないエラー", crash_box_text(description, log),
                          platform::BoxLevel::Error, platform::BoxButtons::Ok);
}

void install_crash_handler() { previous_hook = std::set_terminate(on_terminate); }

void report_thread_failure(std::exception_ptr failure) {
    std::string description = describe_failure(failure);
    crash_handler(description);
    std::fprintf(stderr, "thread failed: %s\n", description.c_str());
}

}  // namespace mireldon

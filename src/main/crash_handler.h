// The crash handler: a log entry beside the executable and an error box for any
// unexpected internal error, on the interface thread or a load thread.
#pragma once
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mireldon {

// One log entry; negative times (a clock before 1970) are written as 0.
std::string crash_log_entry(std::int64_t unix_seconds, std::string_view description,
                            std::string_view backtrace);
// korvane-panic.log in the executable's folder, else in the working folder.
std::filesystem::path crash_log_path(const std::optional<std::filesystem::path>& executable);
std::string crash_box_text(std::string_view description, const std::filesystem::path& log);
// Appends the entry; every failure to do so is silent.
void append_crash_log(const std::filesystem::path& log, std::string_view entry);

// Installs the process-wide hook before anything else; keeps the previous one and
// calls it after the handler.
void install_crash_handler();

// The top of every load thread: the handler for the failure, then the runtime's
// own kind of report on standard error; only that thread ends.
void report_thread_failure(std::exception_ptr failure);

}  // namespace mireldon

// A broken internal assumption: fatal, reported by the crash handler with where it happened.
#pragma once
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mireldon {

class InvariantFailure : public std::logic_error {
  public:
    InvariantFailure(std::string_view message, std::source_location where)
        : std::logic_error(std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                           ":" + std::to_string(where.column()) + ": " + std::string(message)) {}
};

[[noreturn]] inline void invariant_failure(
    std::string_view message, std::source_location where = std::source_location::current()) {
    throw InvariantFailure(message, where);
}

}  // namespace mireldon

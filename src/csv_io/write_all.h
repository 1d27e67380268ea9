// Writing a whole buffer to a file descriptor, and the system's wording of an error
// number, for the files the program writes (saved tables, preview pages).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace mireldon {

// Same contract as write(2); tests pass one that fails.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes every byte, going on after partial writes and retrying interrupted ones; a write
// that accepts no byte without an error counts as EIO. 0 on success, else the errno.
int write_all(int fd, std::string_view bytes, WriteFunction write_fn = nullptr);

// The system's message for an error number, with " (os error N)".
std::string os_error_text(int err);

}  // namespace mireldon

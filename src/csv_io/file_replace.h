// Writing a saved file so that the file it replaces stays whole until the new one is
// complete: a failure at any point leaves the old file byte for byte as it was.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "csv_io/write_all.h"

namespace mireldon {

// Writes the bytes to a new hidden file in the target's folder, flushes it to the disk and
// renames it over the target (a symbolic link is followed, so the file it names is
// replaced). The replaced file's permission bits, and where possible its owner, are kept;
// a new file gets 0666 less the umask. Returns nullopt on success, else the error text:
// "ファイルを作成できません {path}" when the file cannot be created there (the target is a
// folder or other non-regular file, the folder is missing or closed), or the system's own
// wording with " (os error N)" when writing, flushing or renaming fails. The temporary
// file never stays behind.
std::optional<std::string> write_file_replacing(const std::filesystem::path& target,
                                                std::string_view bytes,
                                                WriteFunction write_fn = nullptr);

}  // namespace mireldon

// Paths and bytes as text for the user: every byte that is not part of valid
// UTF-8 shows as U+FFFD.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace mireldon {

std::string lossy_utf8(std::string_view bytes);
inline std::string display_path(const std::filesystem::path& p) { return lossy_utf8(p.native()); }
// The last component of a path as text; empty when it has none (as for "..").
std::string file_name_text(const std::filesystem::path& p);

}  // namespace mireldon

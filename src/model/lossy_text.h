// Bytes from outside as text: the clipboard, paths, anything that may not be UTF-8.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace mireldon {

// Decodes bytes as UTF-8 the way browsers do: each maximal ill-formed subpart (a byte that
// cannot start a sequence, or the start of a sequence cut short) becomes one U+FFFD, so
// "ab FF FE cd C3" gives "ab\uFFFD\uFFFDcd\uFFFD". Well-formed input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);
// How many leading bytes are well-formed UTF-8 (a sequence cut off by the end is not).
std::size_t utf8_valid_prefix(std::string_view bytes);

inline std::string display_path(const std::filesystem::path& p) {
    return decode_utf8_lossy(p.native());
}
// The last component of a path as text; empty when it has none (as for "..").
std::string file_name_text(const std::filesystem::path& p);

}  // namespace mireldon

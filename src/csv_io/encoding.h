// The text encodings a table can carry, and their names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace mireldon {

enum class FileEncoding : std::uint8_t { Utf8, ShiftJis };

// The encoding's standard name: "UTF-8" or "Shift_JIS".
const char* standard_name(FileEncoding e);
// The name the user sees: "—" for none, "UTF-8", "Shift-JIS（CP932）".
std::string encoding_label(std::optional<FileEncoding> e);

}  // namespace mireldon

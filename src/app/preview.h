// Shows a page in the user's browser through a temporary file.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "csv_io/write_all.h"

namespace mireldon {

// Writes the page to a new ".tmp??????.html" file in the temporary folder, keeps it and
// opens its file:/// address; the error's text on a failure.
std::optional<std::string> preview_in_browser(std::string_view html);

// The same, writing through `write_fn` (tests pass one that fails or writes little).
std::optional<std::string> preview_in_browser(std::string_view html, WriteFunction write_fn);

}  // namespace mireldon

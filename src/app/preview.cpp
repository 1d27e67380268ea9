#include "app/preview.h"

namespace mireldon {

// Placeholder until the preview lands.
std::optional<std::string> preview_in_browser(std::string_view) { return std::nullopt; }

}  // namespace mireldon

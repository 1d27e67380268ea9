#include "detect/html_page.h"

namespace mireldon {

// Placeholder until the preview lands.
std::string wrap_html_page(std::string_view text) { return std::string(text); }

}  // namespace mireldon

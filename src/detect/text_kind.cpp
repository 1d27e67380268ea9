#include "detect/text_kind.h"

namespace mireldon {

// Placeholders until the detection lands.
std::string first_nonempty_line(std::string_view) { return {}; }
bool is_html(std::string_view) { return false; }
bool is_url(std::string_view) { return false; }

}  // namespace mireldon

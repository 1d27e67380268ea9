// The complete page that the preview of an HTML cell shows.
#pragma once
#include <string>
#include <string_view>

namespace mireldon {

// A complete document comes back unchanged; a fragment is wrapped into a fixed page.
std::string wrap_html_page(std::string_view text);

}  // namespace mireldon

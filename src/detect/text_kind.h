// Whether a cell text looks like HTML or like a web address: the start of a cell edit,
// the cell editor window and the preview use these.
#pragma once
#include <string>
#include <string_view>

namespace mireldon {

// The first line (split at LF, a CR before it dropped) whose trimmed form is not empty,
// trimmed; empty when there is none.
std::string first_nonempty_line(std::string_view text);

bool is_html(std::string_view text);

// Whether the first non-empty line is an absolute http or https address with a host.
bool is_url(std::string_view text);

}  // namespace mireldon

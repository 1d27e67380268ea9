// The shape test for postal codes and telephone numbers, which a spreadsheet would take for
// numbers: leading-zero protection and the start of a cell edit both use it.
#pragma once
#include <string_view>

namespace mireldon {

// Whether the text, trimmed and without spaces, "(", ")", "-" and ".", is seven ASCII
// digits, six digits and somewhere a "-", or nine to eleven digits beginning with 0.
bool is_code_number(std::string_view text);

}  // namespace mireldon

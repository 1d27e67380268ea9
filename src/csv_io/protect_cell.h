// Leading-zero protection: number-like cells (0123, postal codes, telephone numbers) are
// saved with one TAB in front, so a spreadsheet keeps them as text; reading removes it.
#pragma once
#include <string>
#include <string_view>

namespace mireldon {

// Whether protect_cell puts a TAB in front of the cell: it begins with a TAB (which reading
// would otherwise take away); or its trimmed text begins with 0 and, without spaces, "(",
// ")", "-", "." and "/", is at least two ASCII digits; or it is a code number. Cheap for
// ordinary text, so the writer asks it for every cell.
bool needs_protection(std::string_view cell);

// The cell with one TAB in front when it needs protection, else the cell unchanged.
std::string protect_cell(std::string_view cell);

}  // namespace mireldon

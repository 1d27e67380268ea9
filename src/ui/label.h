// A line of text at a size and colour, recorded for the tests.
#pragma once
#include <imgui.h>

#include <string_view>

namespace mireldon {

// At the layout's cursor, as a toolkit item.
void label(std::string_view text, float size, ImU32 color);

}  // namespace mireldon

// One-pixel lines in their exact colour. The toolkit's line stroke adds half a pixel to
// the ends it is given and spreads a line given on a pixel edge over two pixels; a
// filled one-pixel rectangle on whole pixels is drawn as exactly one row or column.
#pragma once
#include <imgui.h>

#include <cmath>

namespace mireldon {

// The pixel row that holds `y`, from x0 to x1.
inline void horizontal_hairline(ImDrawList* draw, float x0, float x1, float y, ImU32 color) {
    const float row = std::floor(y);
    draw->AddRectFilled(ImVec2(std::floor(x0), row), ImVec2(std::floor(x1), row + 1.0f), color);
}

// The pixel column that holds `x`, from y0 to y1.
inline void vertical_hairline(ImDrawList* draw, float x, float y0, float y1, ImU32 color) {
    const float column = std::floor(x);
    draw->AddRectFilled(ImVec2(column, std::floor(y0)), ImVec2(column + 1.0f, std::floor(y1)),
                        color);
}

}  // namespace mireldon

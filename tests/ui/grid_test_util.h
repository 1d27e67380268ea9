// Shared set-up of the grid tests: tables to show, and the drawn items of one kind in the
// order they were drawn.
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"
#include "support/frame_driver.h"
#include "support/temp_dir.h"
#include "ui/trace.h"

namespace mireldon::grid_test {

using test::Cells;
using test::rows_of;

// `a` followed by `b`. Not `"r" + std::to_string(i)`: GCC 12 warns falsely (-Wrestrict)
// on that operator+ in optimised builds.
inline std::string joined(std::string_view a, std::string_view b) {
    std::string out(a);
    out += b;
    return out;
}

// `n` rows of one cell each: "r0", "r1", ...
inline Cells numbered_rows(std::size_t n) {
    Cells cells;
    for (std::size_t i = 0; i < n; ++i) cells.push_back({joined("r", std::to_string(i))});
    return cells;
}

inline std::vector<trace::Drawn> drawn(std::string_view kind) {
    std::vector<trace::Drawn> out;
    for (const trace::Drawn& d : trace::frame)
        if (d.kind == kind) out.push_back(d);
    return out;
}

inline std::vector<std::string> texts(std::string_view kind) {
    std::vector<std::string> out;
    for (const trace::Drawn& d : drawn(kind)) out.push_back(d.text);
    return out;
}

inline float centre_y(const trace::Drawn& d) { return (d.min.y + d.max.y) * 0.5f; }
inline ImVec2 centre(const trace::Drawn& d) {
    return ImVec2((d.min.x + d.max.x) * 0.5f, (d.min.y + d.max.y) * 0.5f);
}

}  // namespace mireldon::grid_test

// A record of the texts and widgets drawn in a frame, kept only while a test asks
// for it, so that headless tests can find what the user would see and where.
#pragma once
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace mireldon::trace {

// What a record is of; the program and the tests name kinds only through these.
namespace kind {
constexpr std::string_view label = "label";
constexpr std::string_view button = "button";
constexpr std::string_view link = "link";
constexpr std::string_view toast = "toast";
constexpr std::string_view progress = "progress";
constexpr std::string_view tooltip = "tooltip";
constexpr std::string_view field = "field";
constexpr std::string_view checked = "checked";
constexpr std::string_view unchecked = "unchecked";
constexpr std::string_view window = "window";
constexpr std::string_view title = "title";  // a window's title as shown, over its title bar
constexpr std::string_view panel = "panel";
constexpr std::string_view chip = "chip";
constexpr std::string_view entry = "entry";
constexpr std::string_view combo = "combo";
constexpr std::string_view editor = "editor";            // the grid's inline editor
constexpr std::string_view editor_text = "editor_text";  // the cell editor window's field
constexpr std::string_view header = "header";
constexpr std::string_view header_fill = "header_fill";
constexpr std::string_view cell = "cell";
constexpr std::string_view rownum = "rownum";
constexpr std::string_view fill = "fill";
constexpr std::string_view outline = "outline";
constexpr std::string_view grid_frame = "grid_frame";  // the grid's rounded frame
constexpr std::string_view grid_table = "grid_table";  // its table, scroll bars included
constexpr std::string_view grid_view = "grid_view";    // where the table's contents show
}  // namespace kind

struct Drawn {
    std::string kind;  // one of trace::kind
    std::string text;
    ImVec2 min, max;
    float size = 0.0f;
    ImU32 color = 0;
};

// On in tests only; cleared at the start of every traced frame by the test driver.
extern bool enabled;
extern std::vector<Drawn> frame;

inline void record(std::string_view kind, std::string_view text, ImVec2 min, ImVec2 max,
                   float size = 0.0f, ImU32 color = 0) {
    if (enabled) frame.push_back({std::string(kind), std::string(text), min, max, size, color});
}

// The last drawn item of a kind with exactly this text, or null.
const Drawn* find(std::string_view kind, std::string_view text);

}  // namespace mireldon::trace

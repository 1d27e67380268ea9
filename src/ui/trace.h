// A record of the texts and widgets drawn in a frame, kept only while a test asks
// for it, so that headless tests can find what the user would see and where.
#pragma once
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace mireldon::trace {

struct Drawn {
    std::string kind;  // "label", "button", "link", "toast", "progress"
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

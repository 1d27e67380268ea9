/*
 * Holds the trace switch and the frame's records; find searches newest first, so the latest match
 * wins.
 */
#include "ui/trace.h"

namespace mireldon::trace {

bool enabled = false;
std::vector<Drawn> frame;

const Drawn* find(std::string_view kind, std::string_view text) {
    for (auto it = frame.rbegin(); it != frame.rend(); ++it)
        if (it->kind == kind && it->text == text) return &*it;
    return nullptr;
}

}  // namespace mireldon::trace

// After a blocking call (a native dialog or message box) the window has had no input
// for a while: what it had queued was aimed at the window as it was before, and
// buttons and keys may have been let go meanwhile. This brings the toolkit's input in
// line with the real state of the pointer and the keys.
#pragma once
#include <imgui.h>

#include <optional>

namespace mireldon::platform {

struct InputNow {
    std::optional<ImVec2> pointer;  // in window coordinates; none while it is outside
    unsigned buttons = 0;           // bit b: the toolkit's mouse button b is down
    bool ctrl = false, shift = false, alt = false, super = false;
};

// Drops the toolkit's queued input, lets go of the buttons and keys that are up now
// without reporting a release (so no press made before the call completes after
// it), and takes the pointer's place and the modifiers as they are. Does nothing
// without a current toolkit context.
void sync_input_after_block(const InputNow& now);

}  // namespace mireldon::platform

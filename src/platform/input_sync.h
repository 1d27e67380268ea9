// After a blocking call (a native dialog or message box) the window has had no input
// for a while: what it had queued was aimed at the window as it was before, and
// buttons and keys may have been let go meanwhile. This brings the toolkit's input in
// line with the real state of the pointer and the keys. It also tells whether typing
// waits in the toolkit's queue, one of the toolkit's internals.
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

// Whether typed text or a key press still waits in the toolkit's queue for a later frame
// (the toolkit hands a burst of keys over one by one). Releases and modifier keys type
// nothing and do not count.
bool typing_queued();

}  // namespace mireldon::platform

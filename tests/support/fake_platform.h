// The platform for tests: records every call and answers from a script.
#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_sync.h"
#include "platform/platform.h"

namespace mireldon::fake {

struct BoxCall {
    std::string title;
    std::string text;
    platform::BoxLevel level;
    platform::BoxButtons buttons;
    int frame = 0;  // the frames the window had ended before the box came
};

struct DialogCall {
    bool save = false;
    platform::FileDialog dialog;
    int frame = 0;
};

struct Platform {
    int frames_ended = 0;  // counted by the frame driver: each is a frame on the screen
    std::vector<BoxCall> boxes;
    std::deque<platform::BoxAnswer> box_answers;  // empty: Ok, or No for Yes/No boxes
    std::vector<DialogCall> dialogs;
    std::deque<std::optional<std::filesystem::path>> dialog_answers;  // empty: cancelled
    // When set, every box and dialog ends with the pointer and keys in this state, as
    // the user left them while it blocked (a button let go in the dialog, say); the
    // toolkit's input is then brought in line as the real platform does it.
    std::optional<platform::InputNow> input_after_block;
    std::optional<std::string> clipboard;  // none: it cannot be read
    bool clipboard_set_fails = false;      // set_clipboard_text cannot take it
    std::vector<std::string> opened_urls;  // also those whose launch failed
    bool browser_fails = false;            // open_url reports a failure
    // Font lists; by default the real system fonts of the machine.
    std::optional<std::vector<platform::FontFile>> cjk_fonts;
    std::optional<std::vector<platform::FontFile>> fallback_fonts;
};

// The one fake, reset by every test that uses it.
Platform& state();
void reset();

// The machine's real font files (the lists the Linux platform would give).
std::vector<platform::FontFile> system_cjk_fonts();
std::vector<platform::FontFile> system_fallback_fonts();

}  // namespace mireldon::fake

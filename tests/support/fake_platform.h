// The platform for tests: records every call and answers from a script.
#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mireldon::fake {

struct BoxCall {
    std::string title;
    std::string text;
    platform::BoxLevel level;
    platform::BoxButtons buttons;
};

struct DialogCall {
    bool save = false;
    platform::FileDialog dialog;
};

struct Platform {
    std::vector<BoxCall> boxes;
    std::deque<platform::BoxAnswer> box_answers;  // empty: Ok, or No for Yes/No boxes
    std::vector<DialogCall> dialogs;
    std::deque<std::optional<std::filesystem::path>> dialog_answers;  // empty: cancelled
    std::optional<std::string> clipboard;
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

/*
 * Implements the platform functions for tests against one shared fake::Platform. Each call is
 * appended to its record list and answered from the front of a scripted queue, with a fixed
 * default when the queue is empty. Boxes and dialogs block in the real platform, so they stamp the
 * number of frames ended so far and then apply any scripted input state. Font lists come from the
 * script or, when unset, from fontconfig's match for a fixed family. reset() replaces the whole
 * state under the same mutex message_box takes.
 */
#include "support/fake_platform.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace mireldon::fake {

namespace {
Platform the_state;
std::mutex box_mutex;  // boxes may come from load threads

// Asks fontconfig for its best match to a pattern such as family:style and returns at most one
// file with its face index. The list is empty when nothing matches or the match has no file path.
// The index stays 0 when the match names none.
std::vector<platform::FontFile> query(const char* family) {
    std::vector<platform::FontFile> out;
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out.push_back({reinterpret_cast<const char*>(file), index});
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}
}  // namespace

Platform& state() { return the_state; }
void reset() {
    std::lock_guard lock(box_mutex);
    the_state = Platform{};
}

std::vector<platform::FontFile> system_cjk_fonts() {
    return query("Noto Sans CJK JP:style=Regular");
}
std::vector<platform::FontFile> system_fallback_fonts() {
    // Symbola's file, if any, comes first, then DejaVu Sans's; each query adds at most one entry.
    auto a = query("Symbola");
    auto b = query("DejaVu Sans:style=Book");
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace mireldon::fake

namespace mireldon::platform {

static void after_block() {
    if (auto& now = fake::the_state.input_after_block) sync_input_after_block(*now);
}

BoxAnswer message_box(std::string_view title, std::string_view text, BoxLevel level,
                      BoxButtons buttons) {
    BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    {
        std::lock_guard lock(fake::box_mutex);
        auto& s = fake::the_state;
        // The frame stamp is frames_ended at call time. A box raised during the third frame's
        // update records 2, since end_frame counts a frame only after it is rendered.
        s.boxes.push_back({std::string(title), std::string(text), level, buttons, s.frames_ended});
        if (!s.box_answers.empty()) {
            answer = s.box_answers.front();
            s.box_answers.pop_front();
        }
    }
    // The scripted input is applied after the record and answer are settled, standing for the
    // pointer and keys changing while the box blocked.
    after_block();
    return answer;
}

bool serve_box_request() { return false; }

// Records the call, brings input in line, then pops the next scripted path. An empty queue answers
// as a cancel, and a queued nullopt reads the same way.
static std::optional<std::filesystem::path> answer_dialog(const FileDialog& dialog, bool save) {
    auto& s = fake::the_state;
    s.dialogs.push_back({save, dialog, s.frames_ended});
    after_block();
    if (s.dialog_answers.empty()) return std::nullopt;
    auto a = s.dialog_answers.front();
    s.dialog_answers.pop_front();
    return a;
}

std::optional<std::filesystem::path> open_file_dialog(const FileDialog& d) {
    return answer_dialog(d, false);
}
std::optional<std::filesystem::path> save_file_dialog(const FileDialog& d) {
    return answer_dialog(d, true);
}

std::optional<std::string> clipboard_text() { return fake::the_state.clipboard; }
bool set_clipboard_text(std::string_view text) {
    // A failing set leaves the previous clipboard contents as they were.
    if (fake::the_state.clipboard_set_fails) return false;
    fake::the_state.clipboard = std::string(text);
    return true;
}
bool open_url(std::string_view url) {
    // The URL is recorded before the failure flag is read, so failed launches are listed too.
    fake::the_state.opened_urls.emplace_back(url);
    return !fake::the_state.browser_fails;
}

std::vector<FontFile> cjk_font_candidates() {
    auto& s = fake::the_state;
    // A set but empty list stays empty; only an unset list falls through to the machine's fonts.
    return s.cjk_fonts ? *s.cjk_fonts : fake::system_cjk_fonts();
}
std::vector<FontFile> fallback_font_files() {
    auto& s = fake::the_state;
    return s.fallback_fonts ? *s.fallback_fonts : fake::system_fallback_fonts();
}

}  // namespace mireldon::platform

// The Linux platform: GTK 3 for boxes and dialogs, SDL for the clipboard and the
// browser, fontconfig for the font files.
#include <SDL.h>
#include <imgui_impl_sdl2.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/input_sync.h"
#include "platform/platform.h"

extern char** environ;

namespace mireldon::platform {

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id interface_thread = std::this_thread::get_id();

bool gtk_ready() {
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

// Lets GTK take the closed dialog off the screen before the frame loop goes on.
void drain_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The window got no input while a dialog blocked it: what reached it meanwhile was
// meant for the dialog, and the toolkit takes the pointer and keys as they are now.
void after_blocking_call() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return;  // no window (the box of a child process)
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);  // keys, text and pointer events
    InputNow now;
    int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
    const Uint32 held = SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &ww, &wh);
    if (gx >= wx && gy >= wy && gx < wx + ww && gy < wy + wh)
        now.pointer = ImVec2(static_cast<float>(gx - wx), static_cast<float>(gy - wy));
    // SDL's buttons in the toolkit's order: left, right, middle, the two extra ones.
    const int sdl_buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                               SDL_BUTTON_X2};
    for (int b = 0; b < 5; ++b) {
        if (held & SDL_BUTTON(sdl_buttons[b])) {
            now.buttons |= 1u << b;
            continue;
        }
        // The toolkit's backend keeps its own record of held buttons; a release tells it.
        SDL_Event up{};
        up.type = SDL_MOUSEBUTTONUP;
        up.button.windowID = SDL_GetWindowID(window);
        up.button.button = static_cast<Uint8>(sdl_buttons[b]);
        up.button.state = SDL_RELEASED;
        ImGui_ImplSDL2_ProcessEvent(&up);
    }
    const SDL_Keymod mods = SDL_GetModState();
    now.ctrl = mods & KMOD_CTRL;
    now.shift = mods & KMOD_SHIFT;
    now.alt = mods & KMOD_ALT;
    now.super = mods & KMOD_GUI;
    sync_input_after_block(now);
}

GtkMessageType gtk_level(BoxLevel level) {
    switch (level) {
        case BoxLevel::Error: return GTK_MESSAGE_ERROR;
        case BoxLevel::Warning: return GTK_MESSAGE_WARNING;
        case BoxLevel::Info: return GTK_MESSAGE_INFO;
    }
    return GTK_MESSAGE_INFO;
}

BoxAnswer gtk_box(std::string_view title, std::string_view text, BoxLevel level,
                  BoxButtons buttons) {
    if (!gtk_ready()) return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    std::string t(text), ti(title);
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, gtk_level(level),
                               buttons == BoxButtons::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK,
                               "%s", t.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), ti.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    drain_gtk_events();
    after_blocking_call();
    if (buttons == BoxButtons::YesNo) return response == GTK_RESPONSE_YES ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

const char* level_word(BoxLevel level) {
    switch (level) {
        case BoxLevel::Error: return "error";
        case BoxLevel::Warning: return "warning";
        case BoxLevel::Info: return "info";
    }
    return "info";
}

// Shows the box from a child process and waits for it, blocking only this thread.
BoxAnswer box_in_child(std::string_view title, std::string_view text, BoxLevel level,
                       BoxButtons buttons) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.push_back("MIRELDON_BOX_TITLE=" + std::string(title));
    env_strings.push_back("MIRELDON_BOX_TEXT=" + std::string(text));
    env_strings.push_back(std::string("MIRELDON_BOX_LEVEL=") + level_word(level));
    env_strings.push_back(std::string("MIRELDON_BOX_BUTTONS=") +
                          (buttons == BoxButtons::YesNo ? "yesno" : "ok"));
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    char arg0[] = "mireldon";
    char* argv[] = {arg0, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return BoxAnswer::Ok;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (buttons == BoxButtons::YesNo)
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

std::optional<std::filesystem::path> run_file_chooser(const FileDialog& dialog, bool save) {
    if (!gtk_ready()) return std::nullopt;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    for (const FileFilter& f : dialog.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions) {
            // Match the extension in any letter case, as the Windows dialog does.
            std::string pattern = "*.";
            for (char c : ext) {
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    pattern += '[';
                    pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    pattern += ']';
                } else {
                    pattern += c;
                }
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(fc, filter);
    }
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::absolute(dialog.start_folder, ec);
        if (!dialog.start_folder.empty() && !ec)
            gtk_file_chooser_set_current_folder(fc, folder.c_str());
        if (!dialog.suggested_name.empty())
            gtk_file_chooser_set_current_name(fc, dialog.suggested_name.c_str());
    }
    std::optional<std::filesystem::path> result;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(fc)) {
            result = std::filesystem::path(name);
            g_free(name);
        }
    }
    g_object_unref(chooser);
    drain_gtk_events();
    after_blocking_call();
    return result;
}

std::optional<FontFile> font_of(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
}

// The regular face of an exactly named family, when the system has it.
std::optional<FontFile> family_face(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFile> out;
    if (match) {
        FcChar8* got = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(got)) == family)
            out = font_of(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

void add_unique(std::vector<FontFile>& list, const std::optional<FontFile>& f) {
    if (!f) return;
    for (const FontFile& g : list)
        if (g.path == f->path && g.face_index == f->face_index) return;
    list.push_back(*f);
}

}  // namespace

BoxAnswer message_box(std::string_view title, std::string_view text, BoxLevel level,
                      BoxButtons buttons) {
    if (std::this_thread::get_id() != interface_thread)
        return box_in_child(title, text, level, buttons);
    return gtk_box(title, text, level, buttons);
}

bool serve_box_request() {
    const char* title = std::getenv("MIRELDON_BOX_TITLE");
    const char* text = std::getenv("MIRELDON_BOX_TEXT");
    if (!title || !text) return false;
    std::string_view lv = std::getenv("MIRELDON_BOX_LEVEL") ? std::getenv("MIRELDON_BOX_LEVEL") : "";
    std::string_view bt = std::getenv("MIRELDON_BOX_BUTTONS") ? std::getenv("MIRELDON_BOX_BUTTONS") : "";
    BoxLevel level = lv == "error" ? BoxLevel::Error : lv == "warning" ? BoxLevel::Warning : BoxLevel::Info;
    BoxButtons buttons = bt == "yesno" ? BoxButtons::YesNo : BoxButtons::Ok;
    BoxAnswer answer = gtk_box(title, text, level, buttons);
    std::exit(answer == BoxAnswer::No ? 1 : 0);
}

std::optional<std::filesystem::path> open_file_dialog(const FileDialog& dialog) {
    return run_file_chooser(dialog, false);
}

std::optional<std::filesystem::path> save_file_dialog(const FileDialog& dialog) {
    return run_file_chooser(dialog, true);
}

std::optional<std::string> clipboard_text() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    return out;
}

bool set_clipboard_text(std::string_view text) {
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

bool open_url(std::string_view url) { return SDL_OpenURL(std::string(url).c_str()) == 0; }

std::vector<FontFile> cjk_font_candidates() {
    std::vector<FontFile> list;
    if (!FcInit()) return list;
    add_unique(list, family_face("Noto Sans CJK JP"));
    // Then whatever the system offers for Japanese sans-serif text, in its order.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual)
                add_unique(list, font_of(set->fonts[i]));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return list;
}

std::vector<FontFile> fallback_font_files() {
    std::vector<FontFile> list;
    if (!FcInit()) return list;
    add_unique(list, family_face("Symbola"));
    add_unique(list, family_face("DejaVu Sans"));
    return list;
}

}  // namespace mireldon::platform

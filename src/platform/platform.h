// Everything the program needs from the operating system that the GUI toolkit does
// not give: message boxes, file dialogs, the clipboard, the browser and the font files.
// The program links the Linux implementation; the tests link a fake that records calls.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireldon::platform {

enum class BoxLevel { Error, Warning, Info };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Blocks until the user closes the box.
BoxAnswer message_box(std::string_view title, std::string_view text, BoxLevel level,
                      BoxButtons buttons);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
    std::vector<FileFilter> filters;
    std::string suggested_name;          // save dialogs only; empty for none
    std::filesystem::path start_folder;  // save dialogs only; empty for the system's choice
};

// Both block; nullopt when the user cancels.
std::optional<std::filesystem::path> open_file_dialog(const FileDialog& dialog);
std::optional<std::filesystem::path> save_file_dialog(const FileDialog& dialog);

// The system clipboard, any size. The text read is the clipboard's bytes as they come
// (NUL bytes kept, not checked as UTF-8); nullopt when it holds no text or cannot be
// read. Setting gives false when the clipboard could not be taken.
std::optional<std::string> clipboard_text();
bool set_clipboard_text(std::string_view text);
// false when the browser could not be started.
bool open_url(std::string_view url);

struct FontFile {
    std::filesystem::path path;
    int face_index = 0;  // the face to use inside a collection (.ttc)
};

// The Japanese-capable faces in preference order (the first readable one is used)
// and the symbol/Latin fall-backs (each used when readable).
std::vector<FontFile> cjk_font_candidates();
std::vector<FontFile> fallback_font_files();

}  // namespace mireldon::platform

namespace mireldon::platform {

// A box asked for from a thread other than the interface thread is shown by a
// short-lived child process of this program, since the dialog toolkit belongs to
// the interface thread. When this process is such a child, shows the box and
// returns true; main then ends at once.
bool serve_box_request();

// The window shell's side, on the interface thread. Once the window exists: connects
// the dialog toolkit and makes X errors harmless (they are logged, never fatal).
void start_window_platform();
// The colour the window system fills the window with where the program has not drawn
// yet (as when the window first shows or grows), instead of leaving it black.
void set_window_fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Sleeps until the window has input or `timeout_ms` have passed (-1: no limit),
// answering other programs' clipboard requests meanwhile. May return early.
void wait_for_events(int timeout_ms);
// Answers what is pending for the clipboard and the dialogs without waiting.
void serve_pending_events();

}  // namespace mireldon::platform

// The Linux platform: GTK 3 for boxes, dialogs and the clipboard, SDL for the
// browser, fontconfig for the font files.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <fontconfig/fontconfig.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <imgui_impl_sdl2.h>  // after the X headers: the toolkit undefines their Status
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_sync.h"
#include "platform/platform.h"

extern char** environ;

// Xlib's per-connection error hook; its header (Xlibint.h) does not build as C++.
using ConnectionErrorHook = int (*)(Display*, xError*, XExtCodes*, int*);
extern "C" ConnectionErrorHook XESetError(Display*, int, ConnectionErrorHook);

namespace mireldon::platform {

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id interface_thread = std::this_thread::get_id();

bool gtk_ready() {
    static const bool ok = [] {
        const bool started = gtk_init_check(nullptr, nullptr);
        std::setlocale(LC_NUMERIC, "C");  // GTK takes the user's locale; numbers stay plain
        return started;
    }();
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

// The main window's X11 connection and window; none without a window (the box of a
// child process) or off X11.
std::optional<SDL_SysWMinfo> main_window_x11() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return info;
}

// Where a dialog of the main window goes: centred on the window's client area, but inside
// the work area of its screen, title bar included.
struct DialogPlace {
    GdkRectangle parent{};
    GdkRectangle area{};
    int title_height = 0;       // the main window's, as the window manager framed it
    int width = 0, height = 0;  // the size it was centred for
};

void centre_on_parent(GtkWindow* dialog, DialogPlace& place, int width, int height) {
    place.width = width;
    place.height = height;
    const GdkRectangle& a = place.area;
    const int x = place.parent.x + (place.parent.width - width) / 2;
    const int y = place.parent.y + (place.parent.height - height) / 2;
    const int top = a.y + place.title_height;
    gtk_window_move(dialog, std::clamp(x, a.x, std::max(a.x, a.x + a.width - width)),
                    std::clamp(y, top, std::max(top, a.y + a.height - height)));
}

// Some dialogs (the file chooser) take their size only as they are shown: centred again
// for it, until the dialog is on the screen.
gboolean on_dialog_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto* place = static_cast<DialogPlace*>(data);
    if (event->width != place->width || event->height != place->height)
        centre_on_parent(GTK_WINDOW(widget), *place, event->width, event->height);
    return FALSE;
}

gboolean on_dialog_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_dialog_configure),
                                         data);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_dialog_mapped),
                                         data);
    return FALSE;
}

// Makes a dialog that is not shown yet the main window's own: transient for it, so that
// the window manager keeps it above that window only, and centred on it. False when
// there is no main window to belong to.
bool belong_to_main_window(GtkWindow* dialog) {
    const std::optional<SDL_SysWMinfo> info = main_window_x11();
    GdkDisplay* display = gdk_display_get_default();
    if (!info || !display || !GDK_IS_X11_DISPLAY(display)) return false;
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, info->info.x11.window);
    if (!parent) return false;
    gtk_widget_realize(GTK_WIDGET(dialog));
    gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(dialog)), parent);
    // GTK centres only on a parent of its own. The static gravity places the dialog's own
    // window, whatever frame the window manager puts around it.
    auto* place = new DialogPlace;
    gdk_window_get_origin(parent, &place->parent.x, &place->parent.y);
    place->parent.width = gdk_window_get_width(parent);
    place->parent.height = gdk_window_get_height(parent);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(parent, &frame);
    place->title_height = std::max(0, place->parent.y - frame.y);
    g_object_unref(parent);
    place->area = place->parent;
    if (GdkMonitor* monitor =
            gdk_display_get_monitor_at_point(display, place->parent.x + place->parent.width / 2,
                                             place->parent.y + place->parent.height / 2))
        gdk_monitor_get_workarea(monitor, &place->area);
    g_object_set_data_full(G_OBJECT(dialog), "mireldon-place", place,
                           [](gpointer p) { delete static_cast<DialogPlace*>(p); });
    gtk_window_set_gravity(dialog, GDK_GRAVITY_STATIC);
    int width = 0, height = 0;
    gtk_window_get_size(dialog, &width, &height);
    centre_on_parent(dialog, *place, width, height);
    g_signal_connect(dialog, "configure-event", G_CALLBACK(on_dialog_configure), place);
    g_signal_connect(dialog, "map-event", G_CALLBACK(on_dialog_mapped), place);
    return true;
}

GtkMessageType gtk_level(BoxLevel level) {
    switch (level) {
        case BoxLevel::Error:
            return GTK_MESSAGE_ERROR;
        case BoxLevel::Warning:
            return GTK_MESSAGE_WARNING;
        case BoxLevel::Info:
            return GTK_MESSAGE_INFO;
    }
    return GTK_MESSAGE_INFO;
}

BoxAnswer gtk_box(std::string_view title, std::string_view text, BoxLevel level,
                  BoxButtons buttons) {
    if (!gtk_ready()) return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    std::string t(text), ti(title);
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, gtk_level(level),
        buttons == BoxButtons::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", t.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), ti.c_str());
    // Without a window to belong to (the box of a child process) it stays in sight.
    if (!belong_to_main_window(GTK_WINDOW(dialog)))
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    drain_gtk_events();
    after_blocking_call();
    if (buttons == BoxButtons::YesNo)
        return response == GTK_RESPONSE_YES ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

const char* level_word(BoxLevel level) {
    switch (level) {
        case BoxLevel::Error:
            return "error";
        case BoxLevel::Warning:
            return "warning";
        case BoxLevel::Info:
            return "info";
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
    GList* before = gtk_window_list_toplevels();
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    // The chooser takes a parent only as a GTK window. Without a desktop portal it shows
    // a GTK dialog that it made with itself: the one new toplevel, which can be given the
    // main window's X window instead.
    GList* after = gtk_window_list_toplevels();
    for (GList* w = after; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && !g_list_find(before, w->data))
            belong_to_main_window(GTK_WINDOW(w->data));
    g_list_free(after);
    g_list_free(before);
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

// The text this program has put on the clipboard, while it owns it.
std::string* offered = nullptr;

enum : guint { raw_target = 1, converted_target = 2 };

void offer_text(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* text = static_cast<const std::string*>(data);
    if (info == raw_target)
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               reinterpret_cast<const guchar*>(text->data()),
                               static_cast<gint>(text->size()));
    else
        gtk_selection_data_set_text(selection, text->c_str(), static_cast<gint>(text->size()));
}

void forget_text(GtkClipboard*, gpointer data) {
    auto* text = static_cast<std::string*>(data);
    if (offered == text) offered = nullptr;
    delete text;
}

Display* sdl_display() {
    const std::optional<SDL_SysWMinfo> info = main_window_x11();
    return info ? info->info.x11.display : nullptr;
}

bool window_platform_started = false;

// Xlib's default handler ends the process on any X error; on the window's connection
// an error only ever means that one request failed (a clipboard text too large for
// SDL, say). This hook runs before any process-wide handler, which GTK swaps around
// its own error traps.
int on_window_x_error(Display* display, xError* error, XExtCodes*, int* result) {
    char text[256] = "";
    XGetErrorText(display, error->errorCode, text, sizeof text);
    std::fprintf(stderr, "mireldon: X error ignored: %s (request %d.%d)\n", text, error->majorCode,
                 error->minorCode);
    *result = 0;
    return True;  // handled: no other handler sees it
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
    std::string_view lv =
        std::getenv("MIRELDON_BOX_LEVEL") ? std::getenv("MIRELDON_BOX_LEVEL") : "";
    std::string_view bt =
        std::getenv("MIRELDON_BOX_BUTTONS") ? std::getenv("MIRELDON_BOX_BUTTONS") : "";
    BoxLevel level = lv == "error"     ? BoxLevel::Error
                     : lv == "warning" ? BoxLevel::Warning
                                       : BoxLevel::Info;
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
    if (std::this_thread::get_id() != interface_thread || !gtk_ready()) return std::nullopt;
    if (offered) return *offered;  // ours: no need to go through the X server
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The UTF-8 targets carry a length, so NUL bytes come through.
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        GtkSelectionData* data =
            gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string(target));
        if (!data) continue;
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
        std::optional<std::string> out;
        if (bytes && length >= 0) out.emplace(reinterpret_cast<const char*>(bytes), length);
        gtk_selection_data_free(data);
        if (out) return out;
    }
    // Owners that offer only the older text targets; GTK converts them.
    if (gchar* text = gtk_clipboard_wait_for_text(clipboard)) {
        std::string out(text);
        g_free(text);
        return out;
    }
    return std::nullopt;
}

bool set_clipboard_text(std::string_view text) {
    if (std::this_thread::get_id() != interface_thread || !gtk_ready()) return false;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;  // GTK's lengths are ints
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(list, gdk_atom_intern_static_string("UTF8_STRING"), 0, raw_target);
    gtk_target_list_add(list, gdk_atom_intern_static_string("text/plain;charset=utf-8"), 0,
                        raw_target);
    gtk_target_list_add_text_targets(list, converted_target);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    auto* copy = new std::string(text);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const bool ok = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                                offer_text, forget_text, copy);
    if (ok)
        offered = copy;
    else
        delete copy;
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    return ok;
}

void start_window_platform() {
    if (window_platform_started || !gtk_ready()) return;
    window_platform_started = true;
    if (Display* display = sdl_display())
        XESetError(display, XAddExtension(display)->extension, on_window_x_error);
    // GTK ends the process on an error of its own connection that none of its traps
    // catches; a trap that is never closed catches every such error.
    if (GdkDisplay* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_error_trap_push(display);
}

void set_window_fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::optional<SDL_SysWMinfo> info = main_window_x11();
    if (!info) return;
    Display* display = info->info.x11.display;
    const ::Window xwindow = info->info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || !attributes.visual ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return;
    const Visual& visual = *attributes.visual;
    // Each channel scaled into its mask; bits of the depth outside the three are alpha.
    auto channel = [](std::uint8_t value, unsigned long mask) {
        if (mask == 0) return 0ul;
        const int shift = std::countr_zero(mask);
        const unsigned long top = mask >> shift;
        return (value * top + 127) / 255 << shift;
    };
    const unsigned long colours = visual.red_mask | visual.green_mask | visual.blue_mask;
    const unsigned long depth_bits = (1ul << std::clamp(attributes.depth, 0, 32)) - 1;
    const unsigned long pixel = channel(red, visual.red_mask) | channel(green, visual.green_mask) |
                                channel(blue, visual.blue_mask) | (depth_bits & ~colours);
    XSetWindowBackground(display, xwindow, pixel);
    XFlush(display);
}

void serve_pending_events() {
    if (!window_platform_started) return;
    // Bounded, so a source that is always ready cannot hold up the frames.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

void wait_for_events(int timeout_ms) {
    Display* window_display = sdl_display();
    if (!window_display) {
        SDL_WaitEventTimeout(nullptr, timeout_ms);  // leaves the event in the queue
        return;
    }
    // Events Xlib has read already would never wake the wait.
    if (XEventsQueued(window_display, QueuedAfterFlush) > 0) return;
    GMainContext* context = window_platform_started ? g_main_context_default() : nullptr;
    const bool acquired = context && g_main_context_acquire(context);
    std::vector<GPollFD> fds(8);
    int count = 0;
    gint priority = 0, gtk_timeout = -1;
    if (acquired) {
        const bool ready = g_main_context_prepare(context, &priority);
        while ((count = g_main_context_query(context, priority, &gtk_timeout, fds.data(),
                                             static_cast<gint>(fds.size()))) >
               static_cast<int>(fds.size()))
            fds.resize(static_cast<std::size_t>(count));
        if (ready) gtk_timeout = 0;
    }
    fds.resize(static_cast<std::size_t>(count));
    fds.push_back(GPollFD{ConnectionNumber(window_display), G_IO_IN, 0});
    int timeout = timeout_ms;
    if (gtk_timeout >= 0 && (timeout < 0 || gtk_timeout < timeout)) timeout = gtk_timeout;
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);  // a signal ends it early too
    if (acquired) {
        if (g_main_context_check(context, priority, fds.data(), count))
            g_main_context_dispatch(context);
        g_main_context_release(context);
    }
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

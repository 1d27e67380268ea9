// What the program needs of the toolkit beyond its public interface, each as a small
// function in plain types. Only toolkit_ext.cpp reaches into the toolkit's internals,
// so a new toolkit version is checked in one place.
#pragma once
#include <imgui.h>

#include <optional>

namespace mireldon::toolkit {

// Flags the toolkit keeps out of its public header (their values are checked in the .cpp).
constexpr ImGuiComboFlags combo_custom_preview = 1 << 20;
constexpr ImGuiSelectableFlags selectable_span_avail_width = 1 << 24;

// The toolkit's own rounding to whole pixels: v + 0.5 cut towards zero.
inline float round_pixel(float v) { return static_cast<float>(static_cast<int>(v + 0.5f)); }

struct Box {
    ImVec2 min, max;
};

// Reads one UTF-8 character of [s, end) into `c`; returns the bytes it took (at least 1).
int next_utf8_char(unsigned int& c, const char* s, const char* end);

// --- items and identities
ImGuiID active_id();
// The item the pointer hovered in the last frame.
ImGuiID hovered_id_last_frame();
// Whether the keyboard navigation activates `id` in this frame (a focus request does so).
bool activated_by_nav(ImGuiID id);
// Whether the popup of the combo box `label` in the current window is open.
bool combo_popup_open(const char* label);

// A clickable item of the box [min, max] at the cursor, laid out and pressed as a button.
struct ButtonItem {
    bool shown = false;  // false: clipped away, nothing else is set
    bool clicked = false, hovered = false, held = false;
};
ButtonItem button_item(ImGuiID id, ImVec2 min, ImVec2 max);
void mark_item_edited(ImGuiID id);
void draw_check_mark(ImDrawList* draw, ImVec2 pos, ImU32 color, float size);

// A text input of exactly `box` (the public one takes only a width).
bool sized_input_text(const char* id, char* buf, int buf_size, ImVec2 box,
                      ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user);

// Between a combo box opened with combo_custom_preview and its popup: draws into its preview.
bool begin_combo_preview();
void end_combo_preview();

// --- windows
// Whether the current window is the one the keyboard focus is in; none when the focus is
// in no window or in one that never comes to the front (the main window's bands, tooltips).
std::optional<bool> focus_is_in_current_window();
ImGuiWindowFlags current_window_flags();
void set_current_window_flags(ImGuiWindowFlags flags);
// The size of the window of this title, if it has been drawn.
std::optional<ImVec2> window_size(const char* title);
// Where the window of this title stands and how large it is, if it has been drawn.
std::optional<Box> window_rect(const char* title);
// The current window's bottom edge of what it shows (inside its scroll bars).
float window_clip_bottom();
// The current window's rectangle inside its scroll bars, where its contents show.
Box window_view_rect();
// The height inside the current window's decorations and scroll bars.
float window_inner_height();
// Widens what the current window's contents take to reach `x` (so it scrolls that far).
void grow_content_width(float x);

// --- tables (the current one, between BeginTable and EndTable)
float table_top();
Box table_outer_rect();  // with its scroll bars
float table_row_top();   // the top of the current row
float table_scroll_x();
int table_column_count();
// A column's identifier, the width it was declared with and the one the user asked for.
struct TableColumnWidth {
    ImGuiID user_id = 0;
    float declared = 0.0f, requested = 0.0f;
};
TableColumnWidth table_column_width(int column);
// Every column takes the width it was declared with, whatever the user asked for.
void impose_declared_widths();
// Keeps the table of `id` from scaling its widths when the font size changes to `font_size`.
void remember_table_scale(ImGuiID id, float font_size);

// --- input
float mouse_stationary_seconds();
// The mouse-button events the toolkit took in this frame.
struct ButtonEvents {
    bool released[ImGuiMouseButton_COUNT] = {};
    bool any_press = false;
};
ButtonEvents button_events_this_frame();
// Whether input waits in the toolkit's queue for later frames.
bool input_events_queued();
// Runs `call`, then takes out of the toolkit's queue the pointer positions it added, all
// but those that tell of the pointer's leaving the window.
void drop_mouse_positions_queued_by(void (*call)());

// --- frames and settings
bool frame_in_progress(ImGuiContext* context);
// A section of the settings file the program reads and writes itself. It must outlive the
// context it is added to.
struct SettingsSection {
    const char* type_name;
    void* (*open)(const char* name);
    void (*read_line)(void* entry, const char* line);
    void (*write_all)(const char* type_name, ImGuiTextBuffer& out);
};
void add_settings_section(const SettingsSection& section);
// Has the settings file written again at the next save time.
void mark_settings_changed();

// --- what only the toolkit can tell of the last frame (for the tests and benchmarks)
// Whether the toolkit's first tooltip window is on screen.
bool tooltip_on_screen();
// Whether a text field of the window `title` has the keyboard focus.
bool text_input_active_in(const char* title);
// The title bar of the window `title`.
struct TitleBar {
    ImVec2 min, max;
    float height = 0.0f;
};
std::optional<TitleBar> title_bar(const char* title);
// The window's place in the toolkit's display order (later is in front); -1: not there.
int window_display_index(const char* title);
const ImDrawList* window_draw_list(const char* title);
// The scrolling inside the toolkit's last table (the program draws one: the grid's).
struct TableScroll {
    int column_count = 0;
    ImVec2 pos, scroll, scroll_max, content_size;
    bool bar_x = false, bar_y = false;
    ImVec2 bar_y_min, bar_y_max;  // the vertical scroll bar
    const ImDrawList* draw = nullptr;
};
std::optional<TableScroll> last_table_scroll();
// Scrolls the last table sideways to `x`, from the next frame.
void scroll_last_table_x(float x);

// --- keys (the shortcuts' and the query field's)
// Keeps this frame's presses of `key` from every later reader but `owner`, whatever widget
// has the focus.
void lock_key_this_frame(ImGuiKey key, ImGuiID owner);
// An identity for an owner of keys, from its name alone (not from the current window).
ImGuiID key_owner_id(const char* name);
// Whether typed text or a key press still waits in the toolkit's queue for a later frame
// (the toolkit hands a burst of keys over one by one). Releases and modifier keys type
// nothing and do not count.
bool typing_queued();
// Whether the text field that has the keyboard focus has part of its text selected.
bool focused_text_field_has_selection();

}  // namespace mireldon::toolkit

// The one application object: the whole state of the program.
#pragma once
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "csv_io/encoding.h"
#include "csv_io/load_message.h"
#include "model/row.h"
#include "model/search.h"
#include "model/shown_rows.h"
#include "model/undo.h"

namespace mireldon {

// The frame's deferred commands, run after the whole interface has been drawn.
enum class Action : std::uint8_t {
    Open = 0,
    Save = 1,
    SaveAs = 2,
    CopyRows = 3,
    CutRows = 4,
    PasteRows = 5,
    DeleteRows = 6,
    Undo = 7,
    Redo = 8,
    CopyText = 9,
    PasteText = 10,
    SelectAll = 11,
    ApplyColumns = 12,
    ApplyBlankFilter = 13,
    ClearBlankFilter = 14,
    FindFirst = 15,
    FindNext = 16,
    FindPrev = 17,
    CommitInlineEdit = 18,
    CancelInlineEdit = 19,
    CommitEditorEdit = 20,
    CancelEditorEdit = 21,
    PreviewEdit = 22,
    ApplyFontSize = 23,
    ShowAbout = 24,
};

// An open cell edit; `col` is a visible position, mapped through column_order on write-back.
struct CellEdit {
    std::string text;
    std::string initial_text;
    std::size_t row = 0;
    std::size_t col = 0;
    bool focus_pending = true;
};

// The load in flight.
struct LoadingState {
    LoadReceiver rx;
    float progress = 0.0f;
    std::filesystem::path path = {};
};

// A load that failed: its file and the worker's text.
struct LoadFailure {
    std::filesystem::path path;
    std::string text;
};

struct App {
    // The table.
    Header header;
    Rows rows;
    std::vector<std::size_t> column_order;
    // Counts the changes of the header, the rows, the column order and the blank-cell
    // filter (note_table_change), so that what is worked out from them can be kept until
    // the next change.
    std::uint64_t table_generation = 0;
    // The grid's shown rows, kept between frames (grid_shown_rows).
    mutable ShownRowsCache shown_rows_cache;
    std::optional<std::filesystem::path> current_path;
    std::optional<FileEncoding> encoding;
    // The file began with the UTF-8 byte-order mark, so saving writes it again.
    bool utf8_bom = false;

    UndoHistory history;

    // The selection.
    std::set<std::size_t> selected_rows;
    std::optional<std::size_t> anchor_row;

    // The row clipboard.
    Rows row_clipboard;
    bool clipboard_from_cut = false;

    // The blank-cell filter and its window.
    std::optional<std::size_t> blank_filter;
    std::size_t blank_filter_choice = 0;
    bool show_blank_filter = false;

    // The column visibility window.
    std::vector<bool> column_checks;
    bool show_columns_dialog = false;

    // The search.
    bool show_search = false;
    std::string search_query;
    std::string last_search_query;
    // A query typed since the hits were computed whose hits wait until the typing stops
    // (the selection and the search position are already cleared for it).
    std::optional<std::string> pending_search_query;
    std::vector<SearchHit> search_hits;
    // The table_generation the hits were computed in.
    std::uint64_t search_hits_generation = 0;
    std::size_t hit_index = 0;
    bool navigating_hits = false;
    std::optional<SearchHit> current_hit;
    std::optional<std::size_t> scroll_to_row;

    std::optional<LoadingState> loading;

    // Held back until the frame under way is on the screen, and done at the start of
    // the next one: a load's failure box, so it never stands over a window not yet
    // drawn, and a save as once its dialog has closed, so nothing of the dialog stays
    // on the screen while the file is written.
    std::optional<LoadFailure> held_load_failure;
    std::optional<std::filesystem::path> held_save_as;

    // The appearance.
    std::string font_size_text = "12";
    float font_size = 12.0f;
    // Set by a new size for the interface to apply to its appearance.
    bool font_size_changed = false;
    std::vector<float> column_widths;
    bool widths_dirty = false;

    // The status line and the transient message.
    std::string status_text = "ファイルを開いていません";
    std::optional<std::string> toast_text;
    float toast_seconds = 0.0f;

    // The pending cell edits.
    std::optional<CellEdit> inline_edit;
    std::optional<CellEdit> editor_edit;

    bool show_about = false;

    std::vector<Action> actions;

    // For the window shell: the soonest another frame is wanted without input,
    // in seconds, asked for during this frame; none for "wait for input".
    std::optional<double> repaint_after;

    // What the top of a load thread hands an unexpected failure to: the program's crash
    // handler, set by the executable. Without one the failure ends the program.
    void (*report_thread_failure)(std::exception_ptr) = nullptr;
};

// Every command that changes the header, the rows, the column order or the blank-cell
// filter calls this after the change.
void note_table_change(App& app);

// The application creator: the object and the start-up file.
// `args` are the command-line arguments (the program's name first);
// `env_open` is KORVANE_OPEN when set and valid Unicode.
// `report_thread_failure` goes into the object before the start-up load begins.
App create_app(const std::vector<std::string>& args, const std::optional<std::string>& env_open,
               void (*report_thread_failure)(std::exception_ptr) = nullptr);

// Asks the shell for another frame after `seconds` at the latest.
void request_repaint_after(App& app, double seconds);

// Sets the transient message for 2.5 seconds, replacing any on show.
void show_toast(App& app, std::string text);

}  // namespace mireldon

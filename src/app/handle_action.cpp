#include "app/handle_action.h"

#include "app/cell_edit.h"
#include "app/document.h"
#include "app/font_size_text.h"
#include "app/load.h"
#include "app/row_ops.h"
#include "app/save.h"
#include "app/search_state.h"
#include "model/shown_rows.h"

namespace mireldon {

namespace {

void open_file(App& app) {
    auto path = platform::open_file_dialog(add_csv_filter(platform::FileDialog{}));
    if (path) start_load(app, std::move(*path));
}

// An open edit counts as the newest change: it is written back first, so Undo takes back
// the typed text (Redo brings it again) and Redo, like any change after an undo, finds
// nothing ahead of it. A step restores whole rows and would leave an open edit naming a
// cell whose text it no longer holds.
void step_history(App& app, bool back) {
    write_back_pending_edits(app);
    bool moved =
        back ? undo(app.history, app.header, app.rows) : redo(app.history, app.header, app.rows);
    if (!moved) return;
    note_table_change(app);
    app.selected_rows.clear();
    update_status_line(app);
}

void select_all(App& app) {
    std::vector<std::size_t> shown = shown_row_indices(app.rows, app.blank_filter);
    app.selected_rows = std::set<std::size_t>(shown.begin(), shown.end());
    app.anchor_row = shown.empty() ? std::nullopt : std::optional<std::size_t>(shown.front());
}

void apply_columns(App& app) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < app.column_checks.size(); ++i)
        if (app.column_checks[i]) order.push_back(i);
    if (!order.empty()) {
        // The edits name their cells by visible position.
        if (order != app.column_order) write_back_pending_edits(app);
        app.column_order = std::move(order);
        note_table_change(app);
        app.column_widths.clear();
        app.widths_dirty = true;
    }
    app.show_columns_dialog = false;
}

void select_hit(App& app, std::size_t index) {
    const SearchHit hit = search_hit_at(app, index);
    app.selected_rows = {hit.row};
    app.anchor_row = hit.row;
    app.scroll_to_row = hit.row;
    app.current_hit = hit;
}

// Moves to a hit; `step` +1 or −1, with the first step going to the first or last hit.
void find_step(App& app, int step) {
    std::size_t n = app.search_hits.size();
    if (n == 0) return;
    std::size_t target;
    if (!app.navigating_hits) {
        target = step > 0 ? 0 : n - 1;
    } else {
        search_hit_at(app, app.hit_index);  // the step starts from one of the hits
        target = step > 0 ? (app.hit_index + 1) % n : (app.hit_index + n - 1) % n;
    }
    app.hit_index = target;
    app.navigating_hits = true;
    select_hit(app, target);
}

void apply_font_size_text(App& app) {
    float size = font_size_from_text(app.font_size_text, app.font_size);
    app.font_size = size;
    app.font_size_text = whole_size_text(size);
    app.font_size_changed = true;
}

}  // namespace

void handle_action(App& app, Action action) {
    switch (action) {
        case Action::Open:
            return open_file(app);
        case Action::Save:
            return save_document(app, false);
        case Action::SaveAs:
            return save_document(app, true);
        case Action::Undo:
            return step_history(app, true);
        case Action::Redo:
            return step_history(app, false);
        case Action::SelectAll:
            return select_all(app);
        case Action::ApplyColumns:
            return apply_columns(app);
        case Action::ApplyBlankFilter:
            app.blank_filter = app.blank_filter_choice;
            note_table_change(app);
            app.show_blank_filter = false;
            return;
        case Action::ClearBlankFilter:
            app.blank_filter.reset();
            note_table_change(app);
            app.show_blank_filter = false;
            return;
        case Action::FindFirst:
            if (app.search_hits.empty()) return;
            app.hit_index = 0;
            app.navigating_hits = true;
            return select_hit(app, 0);
        case Action::FindNext:
            return find_step(app, +1);
        case Action::FindPrev:
            return find_step(app, -1);
        case Action::CommitInlineEdit:
            return commit_inline_edit(app);
        case Action::CancelInlineEdit:
            return cancel_inline_edit(app);
        case Action::ApplyFontSize:
            return apply_font_size_text(app);
        case Action::ShowAbout:
            app.show_about = true;
            return;
        case Action::CopyRows:
            return copy_rows(app);
        case Action::CutRows:
            return cut_rows(app);
        case Action::PasteRows:
            return paste_rows(app);
        case Action::DeleteRows:
            return delete_rows(app);
        case Action::CopyText:
            return copy_text(app);
        case Action::PasteText:
            return paste_text(app);
        case Action::CommitEditorEdit:
            return commit_editor_edit(app);
        case Action::CancelEditorEdit:
            return cancel_editor_edit(app);
        case Action::PreviewEdit:
            return preview_edit(app);
    }
}

}  // namespace mireldon

#include "app/cell_edit.h"

#include <utility>

#include "model/undo.h"

namespace mireldon {

void commit_cell_edit(App& app, CellEdit edit) {
    if (edit.text == edit.initial_text) return;
    if (edit.col < app.column_order.size() && edit.row < app.rows.size()) {
        const std::size_t c = app.column_order[edit.col];
        Row& row = app.rows[edit.row];
        // A cell exists while its column does, also past a short row's stored cells.
        if (c < app.header.size()) row = row.with_cell(c, edit.text);
    }
    // Also when the cell is gone: the change the user made is one step of the history.
    push_undo(app.history, app.header, app.rows);
}

void commit_inline_edit(App& app) {
    if (auto edit = std::exchange(app.inline_edit, std::nullopt))
        commit_cell_edit(app, std::move(*edit));
}

void cancel_inline_edit(App& app) { app.inline_edit.reset(); }

// Placeholders until the cell editor window lands.
void commit_editor_edit(App&) {}
void cancel_editor_edit(App&) {}
void preview_edit(App&) {}

}  // namespace mireldon

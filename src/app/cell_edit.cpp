#include "app/cell_edit.h"

#include <utility>

#include "app/preview.h"
#include "detect/html_page.h"
#include "detect/text_kind.h"
#include "model/text_space.h"
#include "model/undo.h"
#include "platform/platform.h"

namespace mireldon {

void commit_cell_edit(App& app, CellEdit edit) {
    if (edit.text == edit.initial_text) return;
    if (edit.col < app.column_order.size() && edit.row < app.rows.size()) {
        const std::size_t c = app.column_order[edit.col];
        Row& row = app.rows[edit.row];
        // A cell exists while its column does, also past a short row's stored cells.
        if (c < app.header.size()) row = row.with_cell(c, edit.text);
    }
    note_table_change(app);
    // Also when the cell is gone: the change the user made is one step of the history.
    push_undo(app.history, app.header, app.rows);
}

void commit_inline_edit(App& app) {
    if (auto edit = std::exchange(app.inline_edit, std::nullopt))
        commit_cell_edit(app, std::move(*edit));
}

void cancel_inline_edit(App& app) { app.inline_edit.reset(); }

void commit_editor_edit(App& app) {
    if (auto edit = std::exchange(app.editor_edit, std::nullopt))
        commit_cell_edit(app, std::move(*edit));
}

void cancel_editor_edit(App& app) { app.editor_edit.reset(); }

void preview_edit(App& app) {
    if (!app.editor_edit) return;
    const std::string_view text = trim(app.editor_edit->text);
    if (text.empty()) return;
    // Failures of the file or the browser go unreported: the editor simply stays as it is.
    if (is_html(text)) {
        (void)preview_in_browser(wrap_html_page(text));
    } else if (is_url(text)) {
        (void)platform::open_url(first_nonempty_line(text));
    } else {
        platform::message_box("プレビュー",
                              "現在の内容はプレビュー可能なHTMLまたはURLではありません。",
                              platform::BoxLevel::Info, platform::BoxButtons::Ok);
    }
}

void write_back_pending_edits(App& app) {
    commit_inline_edit(app);
    commit_editor_edit(app);
}

}  // namespace mireldon

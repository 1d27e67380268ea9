#include "app/document.h"

#include <numeric>
#include <string>

#include "app/search_state.h"
#include "model/lossy_text.h"

namespace mireldon {

void apply_loaded_document(App& app, LoadedDocument doc) {
    app.header = std::move(doc.header);
    app.rows = std::move(doc.rows);
    app.current_path = std::move(doc.path);
    app.encoding = doc.encoding;
    app.utf8_bom = doc.utf8_bom;
    app.column_order.resize(app.header.size());
    std::iota(app.column_order.begin(), app.column_order.end(), std::size_t{0});
    app.blank_filter.reset();
    note_table_change(app);
    app.selected_rows.clear();
    app.anchor_row.reset();
    reset_history(app.history, app.header, app.rows);
    app.column_widths.clear();
    app.widths_dirty = true;
    // Hits of the previous table would point at rows of this one: forgetting the
    // query makes the next search run afresh on the new table.
    reset_search_state(app);
    // An edit opened on the previous table must never be written into this one.
    app.inline_edit.reset();
    app.editor_edit.reset();
    update_status_line(app);
}

namespace {
constexpr std::string_view file_lead = "ファイル：";
constexpr std::string_view encoding_lead = "  ·  エンコード：";
}  // namespace

void update_status_line(App& app) {
    if (!app.current_path) {
        app.status_text = "ファイルを開いていません";
        return;
    }
    app.status_text = std::string(file_lead) + file_name_text(*app.current_path) +
                      std::string(encoding_lead) + encoding_label(app.encoding) + "  ·  総行数：" +
                      std::to_string(app.rows.size() + 1) + "（ヘッダー含む）";
}

TextRange status_file_name_range(std::string_view status_text) {
    if (!status_text.starts_with(file_lead)) return {};
    // From the right: a file's name may hold the encoding's lead, the encoding's label and
    // the count never do.
    const std::size_t end = status_text.rfind(encoding_lead);
    if (end == std::string_view::npos || end < file_lead.size()) return {};
    return {file_lead.size(), end};
}

}  // namespace mireldon

/*
 * Builds test Apps by passing a LoadedDocument through apply_loaded_document, the same step a real
 * load takes, and then clears the file fields again when no file was given.
 */
#include "support/app_builder.h"

#include <span>

#include "app/document.h"

namespace mireldon::test {

Rows rows_of(const Cells& cells) {
    Rows rows;
    for (const auto& r : cells) rows.push_back(Row::from_cells(std::span<const std::string>(r)));
    return rows;
}

App app_with_table(Header header, const Cells& cells, std::optional<TableFile> file) {
    App app;
    LoadedDocument doc;
    if (file) {
        doc.path = file->path;
        doc.encoding = file->encoding;
    }
    doc.header = std::move(header);
    doc.rows = rows_of(cells);
    // The App is set up as after a load first. Clearing the path and encoding afterwards needs
    // update_status_line again, so the status line follows the cleared fields.
    apply_loaded_document(app, std::move(doc));
    if (!file) {
        app.current_path.reset();
        app.encoding.reset();
        update_status_line(app);
    }
    return app;
}

}  // namespace mireldon::test

// The row commands and the system clipboard: copy, cut, paste and delete whole rows,
// copy the selection as tab-separated text, paste clipboard text into a cell.
#pragma once
#include "app/app.h"
#include "base/big_buffer.h"

namespace mireldon {

void copy_rows(App& app);
void cut_rows(App& app);
void paste_rows(App& app);
void delete_rows(App& app);
void copy_text(App& app);
// What copy_text puts on the clipboard: per selected row one line of the visible columns'
// cells joined by tabs, lines joined by line feeds.
BigBuffer selection_as_text(const App& app);
void paste_text(App& app);

}  // namespace mireldon

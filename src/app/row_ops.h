// The row commands and the system clipboard: copy, cut, paste and delete whole rows,
// copy the selection as tab-separated text, paste clipboard text into a cell.
#pragma once
#include "app/app.h"

namespace mireldon {

void copy_rows(App& app);
void cut_rows(App& app);
void paste_rows(App& app);
void delete_rows(App& app);
void copy_text(App& app);
void paste_text(App& app);

}  // namespace mireldon

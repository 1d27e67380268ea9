// The grid of the open table: its frame, the table with its header row and body (which
// scrolls both ways), the automatic column widths and the scroll to a requested row.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

void show_table_view(App& app, const Appearance& appearance);

}  // namespace mireldon

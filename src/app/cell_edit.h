// Writing an open cell edit back into the table, and the in-grid edit's commit and cancel.
#pragma once
#include "app/app.h"

namespace mireldon {

// Writes an edit that has been taken out of its slot back into the table. An unchanged
// text does nothing; a changed one is written into its cell when the cell exists and
// records one undo snapshot in either case.
void commit_cell_edit(App& app, CellEdit edit);

// Takes the in-grid edit out of its slot and commits it; nothing when the slot is empty.
void commit_inline_edit(App& app);
// Drops the in-grid edit; the cell keeps its text.
void cancel_inline_edit(App& app);

// The cell editor window's commit, cancel and preview.
void commit_editor_edit(App& app);
void cancel_editor_edit(App& app);
void preview_edit(App& app);

}  // namespace mireldon

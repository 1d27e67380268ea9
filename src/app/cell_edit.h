// Writing an open cell edit back into the table, and the commit, cancel and preview actions
// of the two editors.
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

// The cell editor window's commit and cancel, as the in-grid ones.
void commit_editor_edit(App& app);
void cancel_editor_edit(App& app);
// Shows the cell editor window's text in the browser: HTML as a page, else a web address
// on its first non-empty line; otherwise a box says there is nothing to preview. The
// edit stays open.
void preview_edit(App& app);

// Takes both open edits out of their slots and commits them, the in-grid one first, as a
// save does. An edit names its cell by row index and visible position, which name another
// cell once rows come or go or the visible columns change: every command that does so
// calls this first, so typed text is kept and the change is one more undo step after it.
void write_back_pending_edits(App& app);

}  // namespace mireldon

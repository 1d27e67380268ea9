// The undo history: whole-table snapshots with a cursor on the current state.
// A snapshot copies the row handles, never the cells: rows are immutable, so a
// snapshot stays as it was however the table changes afterwards.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>

#include "model/row.h"

namespace mireldon {

struct UndoSnapshot {
    std::shared_ptr<const Rows> rows;
    std::shared_ptr<const Header> header;
};

struct UndoHistory {
    std::deque<UndoSnapshot> entries;  // oldest first
    std::size_t cursor = 0;            // the entry equal to the current table
    std::size_t limit = 50;            // the current state included
};

UndoSnapshot take_snapshot(const Header& header, const Rows& rows);

// Records the table as the newest state after a change: the states ahead of the
// cursor are dropped, and the oldest ones past the limit.
void push_undo(UndoHistory& history, const Header& header, const Rows& rows);

// A new history holding only the table as it is now.
void reset_history(UndoHistory& history, const Header& header, const Rows& rows);

// Makes header and rows equal to the entry at the cursor. Does nothing when
// the cursor names no entry.
void restore_snapshot(const UndoHistory& history, Header& header, Rows& rows);

// One step back or forward: moves the cursor and restores that entry. False,
// with nothing changed, at the oldest or newest entry or with no history.
bool undo(UndoHistory& history, Header& header, Rows& rows);
bool redo(UndoHistory& history, Header& header, Rows& rows);

}  // namespace mireldon

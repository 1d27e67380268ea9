/*
 * Keeps a bounded list of whole-table snapshots with a cursor on the current one. push_undo
 * records the state after each change, and undo and redo move the cursor and copy that entry back
 * into the live header and rows. A state can only be returned to if it was recorded, which
 * reset_history does for the starting table.
 */
#include "model/undo.h"

namespace mireldon {

UndoSnapshot take_snapshot(const Header& header, const Rows& rows) {
    return {std::make_shared<const Rows>(rows), std::make_shared<const Header>(header)};
}

void push_undo(UndoHistory& history, const Header& header, const Rows& rows) {
    auto& entries = history.entries;
    // Everything past the cursor is the redo branch: with 5 entries and cursor 2, entries 3 and 4
    // go before the new one is added.
    if (entries.size() > history.cursor + 1) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(history.cursor + 1),
                      entries.end());
    }
    entries.push_back(take_snapshot(header, rows));
    history.cursor = entries.size() - 1;
    // Dropping from the front shifts the cursor with the entries: with limit 50, the 51st push
    // moves it from 50 to 49.
    while (entries.size() > history.limit) {
        entries.pop_front();
        if (history.cursor > 0) --history.cursor;
    }
}

void reset_history(UndoHistory& history, const Header& header, const Rows& rows) {
    history.entries.clear();
    history.entries.push_back(take_snapshot(header, rows));
    history.cursor = 0;
}

void restore_snapshot(const UndoHistory& history, Header& header, Rows& rows) {
    if (history.cursor >= history.entries.size()) return;
    const UndoSnapshot& s = history.entries[history.cursor];
    header = *s.header;
    rows = *s.rows;
}

bool undo(UndoHistory& history, Header& header, Rows& rows) {
    if (history.cursor == 0 || history.cursor >= history.entries.size()) return false;
    --history.cursor;
    restore_snapshot(history, header, rows);
    return true;
}

bool redo(UndoHistory& history, Header& header, Rows& rows) {
    if (history.cursor + 1 >= history.entries.size()) return false;
    ++history.cursor;
    restore_snapshot(history, header, rows);
    return true;
}

}  // namespace mireldon

/*
 * Tests UndoHistory, where a load resets the history to one snapshot, each recorded change appends
 * a snapshot and moves the cursor onto it, and undo and redo step the cursor and copy that
 * snapshot back into the table. The helpers build one-row tables whose first cell names the state,
 * so a test can read which snapshot the table or the history holds. The cases cover empty
 * histories, dropping the redo tail, the fifty-entry limit, and snapshots staying independent of
 * later table edits.
 */
#include "model/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mireldon {
namespace {

// A table whose one cell names the state it is in.
struct Table {
    Header header{"状態"};
    Rows rows;
};

// The second cell is a fixed filler, so tables differ only in the name cell that name_of and
// names_in read back.
Table state(const std::string& name) {
    Table t;
    t.rows.push_back(Row::from_cells({name, "x"}));
    return t;
}

std::string name_of(const Table& t) { return std::string(t.rows.at(0)[0]); }

std::vector<std::string> names_in(const UndoHistory& h) {
    std::vector<std::string> out;
    // Lists the state names oldest first, in the order entries holds them.
    for (const UndoSnapshot& s : h.entries) out.emplace_back((*s.rows).at(0)[0]);
    return out;
}

// Loads the state "loaded", then makes and records the given changes.
Table load_and_change(UndoHistory& h, int changes) {
    Table t = state("loaded");
    reset_history(h, t.header, t.rows);
    // With n changes the history holds n + 1 snapshots and the cursor sits on the last, until the
    // limit starts dropping old ones.
    for (int i = 1; i <= changes; ++i) {
        t = state("change " + std::to_string(i));
        push_undo(h, t.header, t.rows);
    }
    return t;
}

TEST(UndoHistory, AfterALoadThereIsNothingToUndoOrRedo) {
    UndoHistory h;
    Table t = load_and_change(h, 0);
    EXPECT_EQ(h.entries.size(), 1u);
    EXPECT_EQ(h.cursor, 0u);
    EXPECT_FALSE(undo(h, t.header, t.rows));
    EXPECT_FALSE(redo(h, t.header, t.rows));
    EXPECT_EQ(name_of(t), "loaded");
}

TEST(UndoHistory, BeforeAnyLoadUndoRedoAndRestoreDoNothing) {
    UndoHistory h;
    Table t = state("shown");
    EXPECT_FALSE(undo(h, t.header, t.rows));
    EXPECT_FALSE(redo(h, t.header, t.rows));
    restore_snapshot(h, t.header, t.rows);
    EXPECT_EQ(name_of(t), "shown");
    EXPECT_EQ(h.cursor, 0u);
}

TEST(UndoHistory, AChangeAfterUndoDropsTheRedoTail) {
    UndoHistory h;
    Table t = load_and_change(h, 3);
    ASSERT_TRUE(undo(h, t.header, t.rows));
    ASSERT_TRUE(undo(h, t.header, t.rows));
    EXPECT_EQ(name_of(t), "change 1");
    EXPECT_EQ(h.cursor, 1u);

    t = state("new change");
    // Two undos left the cursor at 1, so this push discards "change 2" and "change 3" before
    // appending, and redo then has nothing to step to.
    push_undo(h, t.header, t.rows);
    EXPECT_EQ(names_in(h), (std::vector<std::string>{"loaded", "change 1", "new change"}));
    EXPECT_EQ(h.cursor, 2u);
    EXPECT_FALSE(redo(h, t.header, t.rows));
    EXPECT_EQ(name_of(t), "new change");
}

TEST(UndoHistory, SixtyChangesKeepTheLastFiftyStates) {
    UndoHistory h;
    // One load plus 60 changes gives 61 states; keeping 50 drops the 11 oldest ("loaded" and
    // changes 1 to 10), so "change 11" comes first and the cursor is 49.
    Table t = load_and_change(h, 60);
    ASSERT_EQ(h.entries.size(), 50u);
    EXPECT_EQ(h.cursor, 49u);
    EXPECT_EQ(names_in(h).front(), "change 11");
    EXPECT_EQ(names_in(h).back(), "change 60");

    for (int i = 0; i < 49; ++i) ASSERT_TRUE(undo(h, t.header, t.rows)) << i;
    EXPECT_EQ(name_of(t), "change 11");
    EXPECT_EQ(h.cursor, 0u);
    // At cursor 0, undo returns false and leaves the table as it was.
    EXPECT_FALSE(undo(h, t.header, t.rows)) << "the loaded state is gone";
    EXPECT_EQ(name_of(t), "change 11");

    for (int i = 0; i < 49; ++i) ASSERT_TRUE(redo(h, t.header, t.rows)) << i;
    EXPECT_EQ(name_of(t), "change 60");
    EXPECT_FALSE(redo(h, t.header, t.rows));
}

TEST(UndoHistory, ChangesAfterUndoInAFullHistoryKeepTheCursorOnTheNewest) {
    UndoHistory h;
    // One load plus 49 changes fills all 50 entries; ten undos put the cursor at 39, and the next
    // push cuts the ten later states, leaving 41 entries.
    Table t = load_and_change(h, 49);  // exactly full
    ASSERT_EQ(h.entries.size(), 50u);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(undo(h, t.header, t.rows));
    t = state("after undo");
    push_undo(h, t.header, t.rows);
    EXPECT_EQ(h.entries.size(), 41u) << "the ten redo states went, nothing old";
    EXPECT_EQ(names_in(h).front(), "loaded");
    EXPECT_EQ(h.cursor, 40u);
    for (int i = 0; i < 20; ++i) {
        t = state("more " + std::to_string(i));
        push_undo(h, t.header, t.rows);
        // After each push the size stays within the limit and the cursor points at the newest
        // entry; 41 + 20 = 61 entries means 11 are dropped, so "change 11" ends up first.
        ASSERT_LE(h.entries.size(), h.limit);
        ASSERT_EQ(h.cursor, h.entries.size() - 1);
    }
    EXPECT_EQ(names_in(h).front(), "change 11");
}

TEST(UndoHistory, UndoThenRedoGivesBackAnEqualTable) {
    UndoHistory h;
    Table t;
    t.header = {"code", "name", ""};
    t.rows = {Row::from_cells({"0123", "商品", ""}), Row::from_cells({"", "\t", "a\"b"})};
    reset_history(h, t.header, t.rows);
    const Table loaded = t;

    t.header[2] = "added";
    t.rows[1] = t.rows[1].with_cell(0, "edited");
    t.rows.push_back(Row::from_cells({"new", "row", "!"}));
    push_undo(h, t.header, t.rows);
    const Table changed = t;

    ASSERT_TRUE(undo(h, t.header, t.rows));
    EXPECT_EQ(t.header, loaded.header);
    EXPECT_EQ(t.rows, loaded.rows);
    ASSERT_TRUE(redo(h, t.header, t.rows));
    EXPECT_EQ(t.header, changed.header);
    EXPECT_EQ(t.rows, changed.rows);
}

TEST(UndoHistory, SnapshotsNeverChangeWhenTheTableChanges) {
    UndoHistory h;
    Table t;
    t.header = {"a", "b"};
    t.rows = {Row::from_cells({"1", "2"}), Row::from_cells({"3", "4"})};
    reset_history(h, t.header, t.rows);

    // Every kind of change the table sees: an edited cell, a removed and an
    // added row, a renamed header, and a restore written over afterwards.
    t.rows[0] = t.rows[0].with_cell(1, "changed");
    t.rows.erase(t.rows.begin() + 1);
    t.rows.push_back(Row::from_cells({"5", "6"}));
    t.header[0] = "renamed";
    const UndoSnapshot& first = h.entries.front();
    EXPECT_EQ(*first.header, (Header{"a", "b"}));
    EXPECT_EQ(*first.rows, (Rows{Row::from_cells({"1", "2"}), Row::from_cells({"3", "4"})}));

    push_undo(h, t.header, t.rows);
    ASSERT_TRUE(undo(h, t.header, t.rows));
    t.rows.clear();
    t.header.clear();
    // Clearing the table after the undo must leave the snapshot whole, which holds only if the
    // restore copied the lists rather than handing them over.
    EXPECT_EQ(h.entries.front().rows->size(), 2u) << "restoring copies; it does not share";
    EXPECT_EQ(h.entries.front().header->size(), 2u);
}

TEST(UndoHistory, ASnapshotSharesRowsAndNotTheList) {
    Table t = state("s");
    UndoSnapshot s = take_snapshot(t.header, t.rows);
    // Row handles are shared with the table, but the header and row lists are separate buffers.
    EXPECT_TRUE((*s.rows)[0].same_as(t.rows[0])) << "a snapshot copies handles, not cells";
    EXPECT_NE(s.rows->data(), t.rows.data());
    EXPECT_NE(s.header->data(), t.header.data());
}

}  // namespace
}  // namespace mireldon

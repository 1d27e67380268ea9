// One table row: an immutable list of cell texts behind a cheap, shared handle.
// A row may hold fewer cells than the header has columns: the missing trailing
// cells read as empty (cell_or_empty), so a ragged file costs no padding.
// Copying a Row copies a pointer; rows loaded from a file keep views into the
// loader's one text buffer, so a million rows cost one allocation each, not one per cell.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/invariant.h"

namespace mireldon {

class BigBuffer;

// Memory for the rows of one load: a few large huge-page blocks instead of a
// million small allocations. The rows keep it alive through their `keep` handle.
class RowArena {
  public:
    RowArena();
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    void* allocate(std::size_t bytes);

  private:
    std::vector<BigBuffer> blocks_;
    std::size_t used_ = 0;  // in the last block
};

class Row {
  public:
    Row() = default;
    // A row owning a copy of the given cells.
    static Row from_cells(std::span<const std::string_view> cells);
    static Row from_cells(std::span<const std::string> cells);
    static Row from_cells(std::initializer_list<std::string_view> cells);
    // A row whose cells are views into memory that `keep` holds alive; each
    // cell is (offset, length) from `base`. Offsets and lengths fit 32 bits.
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    // With `arena`, the row itself lives in it; `keep` must then hold the arena too.
    static Row view_into(std::shared_ptr<const void> keep, const char* base,
                         std::span<const Span> cells, RowArena* arena = nullptr);

    Row(const Row& other) noexcept;
    Row(Row&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    Row& operator=(const Row& other) noexcept;
    Row& operator=(Row&& other) noexcept;
    ~Row();

    std::size_t size() const { return rep_ ? rep_->count : 0; }
    static constexpr std::size_t max_cells = 0x7FFFFFFFu;
    bool empty() const { return size() == 0; }
    // Cell i of the stored ones; an index past them is a broken invariant.
    std::string_view operator[](std::size_t i) const {
        if (i >= size()) invariant_failure("cell index past the end of the row");
        return stored_cell(i);
    }
    // The cell, or an empty text when the row has no such cell.
    std::string_view cell_or_empty(std::size_t i) const {
        return i < size() ? stored_cell(i) : std::string_view{};
    }
    std::vector<std::string> to_strings() const;
    // Asks the processor to fetch where cell i is noted, ahead of reading it: a walk over
    // scattered cells otherwise waits on memory at every row. It reads nothing itself.
    void prefetch_cell_place(std::size_t i) const {
        if (!rep_) return;
        __builtin_prefetch(rep_);
        __builtin_prefetch(reinterpret_cast<const Span*>(rep_ + 1) + i);
    }

    // A new row equal to this one but with cell i replaced; empty cells are added
    // first when the row holds fewer than i + 1.
    Row with_cell(std::size_t i, std::string_view text) const;
    // A new row padded with empty cells or cut to exactly n cells.
    Row resized(std::size_t n) const;

    // Same handle (cheap identity test); equality of texts is operator==, which
    // takes missing trailing cells as empty ones.
    bool same_as(const Row& other) const { return rep_ == other.rep_; }
    friend bool operator==(const Row& a, const Row& b);

  private:
    struct Rep {
        std::atomic<std::uint32_t> refs;
        std::uint32_t count : 31;
        std::uint32_t in_arena : 1;
        const char* base;
        std::shared_ptr<const void> keep;  // empty when the bytes follow the spans
        Span* spans() { return reinterpret_cast<Span*>(this + 1); }
        const Span* spans() const { return reinterpret_cast<const Span*>(this + 1); }
    };
    // Unchecked: for callers that have just compared i with size().
    std::string_view stored_cell(std::size_t i) const {
        const Span& s = rep_->spans()[i];
        return {rep_->base + s.offset, s.length};
    }
    static Rep* allocate(std::size_t count, std::size_t text_bytes, RowArena* arena = nullptr);
    void release() noexcept;
    Rep* rep_ = nullptr;
};

using Rows = std::vector<Row>;
using Header = std::vector<std::string>;

}  // namespace mireldon

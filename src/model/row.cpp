/*
 * Keeps each row as one block: a Rep header, then one Span per cell, then the cell bytes when the
 * row owns them. The block comes from the heap or from a RowArena. Owned rows are packed by
 * from_cells; view_into rows hold only spans, with base pointing into memory that `keep` holds
 * alive. Handles share a Rep through an atomic count, and the last release destroys it. with_cell
 * and resized leave the old row as it is and build a new owned one from cell_or_empty.
 */
#include "model/row.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/big_buffer.h"

namespace mireldon {

namespace {
// Spans store 32-bit offsets and lengths, so a row's whole text must fit in 32 bits.
constexpr std::size_t max_cell_bytes = 0xFFFFFFFFu;
}

RowArena::RowArena() = default;
RowArena::~RowArena() = default;

// A bump allocator. When a request does not fit, the rest of the last block is left unused and a
// new block starts: 256 KiB, then 512 KiB and so on, doubling up to 64 MiB. A request larger than
// that gets a block of its own size. Nothing is freed before the arena itself.
void* RowArena::allocate(std::size_t bytes) {
    // Blocks double from small to 64 MiB, so a small table takes little memory
    // and a large one few blocks.
    constexpr std::size_t first_block = std::size_t{256} << 10;
    constexpr std::size_t max_block = std::size_t{64} << 20;
    constexpr std::size_t align = alignof(std::max_align_t);
    // Rounded so the next Rep stays aligned; with 16-byte alignment, a 40-byte request takes 48.
    bytes = (bytes + align - 1) / align * align;
    if (blocks_.empty() || used_ + bytes > blocks_.back().capacity()) {
        const std::size_t block =
            blocks_.empty() ? first_block : std::min(max_block, 2 * blocks_.back().capacity());
        blocks_.emplace_back(std::max(block, bytes));
        used_ = 0;
    }
    void* p = blocks_.back().data() + used_;
    used_ += bytes;
    return p;
}

Row::Rep* Row::allocate(std::size_t count, std::size_t text_bytes, RowArena* arena) {
    if (count > max_cells || text_bytes > max_cell_bytes) throw std::length_error("row too large");
    // For three cells with 10 text bytes: sizeof(Rep) + 3 × 8 + 10.
    std::size_t bytes = sizeof(Rep) + count * sizeof(Span) + text_bytes;
    void* mem = arena ? arena->allocate(bytes) : ::operator new(bytes);
    Rep* rep = new (mem) Rep{};
    // The count starts at 1 for the handle the caller gets.
    rep->refs.store(1, std::memory_order_relaxed);
    rep->count = static_cast<std::uint32_t>(count);
    rep->in_arena = arena ? 1 : 0;
    // Owned text follows the spans; view_into replaces base with its own.
    rep->base = reinterpret_cast<const char*>(rep->spans() + count);
    return rep;
}

template <class Cells>
static Row::Span* fill_owned(char* text, Row::Span* spans, const Cells& cells) {
    std::size_t at = 0;
    std::size_t i = 0;
    for (const auto& c : cells) {
        std::string_view v(c);
        // An empty view may have a null data pointer, so it is not handed to memcpy.
        if (!v.empty()) std::memcpy(text + at, v.data(), v.size());
        spans[i++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(v.size())};
        at += v.size();
    }
    return spans;
}

template <class Cells>
static std::size_t total_bytes(const Cells& cells) {
    std::size_t n = 0;
    for (const auto& c : cells) n += std::string_view(c).size();
    return n;
}

Row Row::from_cells(std::span<const std::string_view> cells) {
    Row r;
    r.rep_ = allocate(cells.size(), total_bytes(cells));
    // base is const for readers, but these bytes were just allocated for this row and are filled
    // only here.
    fill_owned(const_cast<char*>(r.rep_->base), r.rep_->spans(), cells);
    return r;
}

Row Row::from_cells(std::span<const std::string> cells) {
    Row r;
    r.rep_ = allocate(cells.size(), total_bytes(cells));
    fill_owned(const_cast<char*>(r.rep_->base), r.rep_->spans(), cells);
    return r;
}

Row Row::from_cells(std::initializer_list<std::string_view> cells) {
    return from_cells(std::span<const std::string_view>(cells.begin(), cells.size()));
}

Row Row::view_into(std::shared_ptr<const void> keep, const char* base, std::span<const Span> cells,
                   RowArena* arena) {
    Row r;
    // No text bytes: the cells are read through `base`, and `keep` holds that memory.
    r.rep_ = allocate(cells.size(), 0, arena);
    r.rep_->base = base;
    r.rep_->keep = std::move(keep);
    if (!cells.empty()) std::memcpy(r.rep_->spans(), cells.data(), cells.size() * sizeof(Span));
    return r;
}

Row::Row(const Row& other) noexcept : rep_(other.rep_) {
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

Row& Row::operator=(const Row& other) noexcept {
    // Counting up before release keeps self-assignment from freeing the shared Rep.
    if (other.rep_) other.rep_->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    rep_ = other.rep_;
    return *this;
}

Row& Row::operator=(Row&& other) noexcept {
    if (this != &other) {
        release();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

Row::~Row() { release(); }

void Row::release() noexcept {
    // acq_rel makes the last releaser see every other handle's writes before it destroys the Rep.
    if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The last row of an arena may hold the arena itself: let it go last.
        std::shared_ptr<const void> keep = std::move(rep_->keep);
        bool in_arena = rep_->in_arena;
        rep_->~Rep();
        // Arena memory goes only when the arena is destroyed.
        if (!in_arena) ::operator delete(rep_);
    }
    rep_ = nullptr;
}

std::vector<std::string> Row::to_strings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
}

Row Row::with_cell(std::size_t i, std::string_view text) const {
    // A row stored without its missing trailing cells grows to hold cell i.
    const std::size_t n = std::max(size(), i + 1);
    std::vector<std::string_view> cells;
    cells.reserve(n);
    // For a row of two cells and i = 4, cells 2 and 3 come out empty. The views point into this
    // row, which stays alive while they are copied.
    for (std::size_t k = 0; k < n; ++k) cells.push_back(k == i ? text : cell_or_empty(k));
    return from_cells(std::span<const std::string_view>(cells));
}

Row Row::resized(std::size_t n) const {
    // The same size returns a new handle to the same Rep, with no copy.
    if (n == size()) return *this;
    std::vector<std::string_view> cells;
    cells.reserve(n);
    for (std::size_t k = 0; k < n; ++k) cells.push_back(cell_or_empty(k));
    return from_cells(std::span<const std::string_view>(cells));
}

bool operator==(const Row& a, const Row& b) {
    // Equal handles are equal texts, which saves the loop; otherwise ["a"] and ["a", ""] still
    // compare equal.
    if (a.rep_ == b.rep_) return true;
    // Missing trailing cells read as empty ones.
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a.cell_or_empty(i) != b.cell_or_empty(i)) return false;
    return true;
}

}  // namespace mireldon

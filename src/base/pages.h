// Memory pages: the sizes large buffers round to, and faulting fresh pages in ahead of
// writing them, since touching fresh memory costs a page fault per 4 KiB page.
#pragma once
#include <cstddef>

namespace mireldon {

constexpr std::size_t page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

constexpr std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Asks for transparent huge pages over [start, start + bytes), which lies on page bounds.
void ask_huge_pages(void* start, std::size_t bytes);

// Asks for huge pages over the whole pages of [data, data + bytes) and faults them in for
// writing on up to `threads` threads. Does nothing for a few MiB or less, where it does not
// pay.
void prefault(void* data, std::size_t bytes, unsigned threads);

}  // namespace mireldon

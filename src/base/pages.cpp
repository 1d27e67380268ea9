/*
 * Thin madvise wrappers: one asks for transparent huge pages, the other trims a range to whole
 * pages and populates it for writing in 2 MiB slices that parallel_for spreads over threads.
 */
#include "base/pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "base/parallel.h"

namespace mireldon {

void ask_huge_pages(void* start, std::size_t bytes) { ::madvise(start, bytes, MADV_HUGEPAGE); }

void prefault(void* data, std::size_t bytes, unsigned threads) {
    constexpr std::size_t worth_it = std::size_t{4} << 20;
    constexpr std::size_t slice = huge_page_bytes;  // the pages one task faults in
    if (bytes < worth_it) return;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = round_up(address, page_bytes);
    const std::uintptr_t to = (address + bytes) / page_bytes * page_bytes;
    auto* start = reinterpret_cast<char*>(from);
    const std::size_t length = to - from;
    ask_huge_pages(start, length);
    // Slices round up, so 5 MiB of pages gives three tasks, and min clamps the last one to 1 MiB.
    parallel_for((length + slice - 1) / slice, threads, [&](std::size_t i, unsigned) {
        const std::size_t at = i * slice;
        ::madvise(start + at, std::min(slice, length - at), MADV_POPULATE_WRITE);
    });
}

}  // namespace mireldon

/*
 * Checks two page helpers: round_up against a table of sizes and multiples, and prefault, which
 * must leave a 16 MiB patterned buffer exactly as it was after faulting in ranges of several
 * offsets, lengths and thread counts.
 */
#include "base/pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/big_buffer.h"

namespace mireldon {
namespace {

TEST(Pages, RoundUp) {
    struct Case {
        std::size_t n, to, want;
    };
    const std::vector<Case> cases = {
        {0, page_bytes, 0},
        {1, page_bytes, page_bytes},
        {page_bytes, page_bytes, page_bytes},
        {page_bytes + 1, page_bytes, 2 * page_bytes},
        {huge_page_bytes - 1, huge_page_bytes, huge_page_bytes},
        {3 * huge_page_bytes, huge_page_bytes, 3 * huge_page_bytes},
    };
    // Each case rounds up to the next multiple: zero stays zero, and page_bytes + 1 needs a second
    // whole page.
    for (const Case& c : cases) EXPECT_EQ(round_up(c.n, c.to), c.want) << c.n << " to " << c.to;
}

// Faulting pages in writes nothing: the bytes inside the range and around it stay as they were.
TEST(Pages, PrefaultKeepsEveryByteInAndAroundTheRange) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    struct Case {
        const char* name;
        std::size_t from, bytes;
        unsigned threads;
    };
    const std::vector<Case> cases = {
        {"below the size that pays", 100, mib, 4},
        {"unaligned ends on several threads", 123, 9 * mib + 77, 4},
        {"whole pages on one thread", page_bytes, 8 * mib, 1},
        {"more threads than slices", 0, 5 * mib, 64},
    };
    for (const Case& c : cases) {
        BigBuffer buffer(16 * mib);
        buffer.resize(16 * mib);
        // The pattern is never zero (i = 0 gives 1, i = 8 gives 249), so a page zeroed by prefault
        // would show as a change.
        auto byte_at = [](std::size_t i) { return static_cast<char>(i * 31 % 251 + 1); };
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = byte_at(i);
        prefault(buffer.data() + c.from, c.bytes, c.threads);
        std::size_t changed = 0;
        // The whole buffer is compared, so a write before or after the range counts too.
        for (std::size_t i = 0; i < buffer.size(); ++i) changed += buffer.data()[i] != byte_at(i);
        EXPECT_EQ(changed, 0u) << c.name;
    }
}

}  // namespace
}  // namespace mireldon

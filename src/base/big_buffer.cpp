#include "base/big_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "base/pages.h"

namespace mireldon {

namespace {

// ThreadSanitizer does not follow memory that mremap moves: the moved bytes keep the
// history of whichever thread last used their new address, a race that never was.
// Under it the buffer grows by copying instead.
#if defined(__SANITIZE_THREAD__)
constexpr bool grow_by_copy = true;
#else
constexpr bool grow_by_copy = false;
#endif

char* map_aligned(std::size_t bytes) {
    // Over-map by one huge page and trim, so the start lies on a 2 MiB boundary.
    std::size_t span = bytes + huge_page_bytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t aligned = round_up(start, huge_page_bytes);
    if (aligned > start) munmap(p, aligned - start);
    std::size_t tail = (start + span) - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    ask_huge_pages(reinterpret_cast<void*>(aligned), bytes);
    return reinterpret_cast<char*>(aligned);
}
}  // namespace

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
    if (this != &other) {
        if (data_) munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

BigBuffer::~BigBuffer() {
    if (data_) munmap(data_, mapped_);
}

void BigBuffer::reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t want = round_up(n, n >= huge_page_bytes ? huge_page_bytes : page_bytes);
    if (data_ && grow_by_copy) {
        char* p = map_aligned(want);
        std::memcpy(p, data_, mapped_);  // every mapped byte: writers may run ahead of the size
        munmap(data_, mapped_);
        data_ = p;
    } else if (data_) {
        void* p = mremap(data_, mapped_, want, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(p);
        ask_huge_pages(data_, want);
    } else {
        data_ = map_aligned(want);
    }
    mapped_ = want;
    capacity_ = want;
}

void BigBuffer::resize(std::size_t n) {
    reserve(n);
    size_ = n;
}

void BigBuffer::append(const char* p, std::size_t n) {
    if (size_ + n > capacity_) reserve(std::max(size_ + n, capacity_ + capacity_ / 2));
    if (n) std::memcpy(data_ + size_, p, n);
    size_ += n;
}

void BigBuffer::discard_before(std::size_t end) { discard(0, end); }

void BigBuffer::discard(std::size_t begin, std::size_t end) {
    const std::size_t from = round_up(begin, page_bytes);
    const std::size_t to = end / page_bytes * page_bytes;
    if (to > from && data_) madvise(data_ + from, to - from, MADV_DONTNEED);
}

}  // namespace mireldon

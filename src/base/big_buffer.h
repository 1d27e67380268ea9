// A large byte buffer for whole files: anonymous memory on 2 MiB boundaries with
// transparent huge pages asked for, since first-touching 4 KiB pages is slow.
#pragma once
#include <cstddef>
#include <string_view>

namespace mireldon {

class BigBuffer {
  public:
    BigBuffer() = default;
    explicit BigBuffer(std::size_t capacity) { reserve(capacity); }
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    ~BigBuffer();

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }

    // Grows the capacity to at least n bytes (keeps the contents). Throws std::bad_alloc.
    void reserve(std::size_t n);
    // Sets the size; new bytes are left as the memory holds them (zero when fresh).
    void resize(std::size_t n);
    void append(const char* p, std::size_t n);
    void append(std::string_view s) { append(s.data(), s.size()); }
    void push_back(char c) {
        if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 4096);
        data_[size_++] = c;
    }
    // Gives the whole pages below `end` back to the system; their bytes are gone.
    // Lets a decoder free its input as it goes.
    void discard_before(std::size_t end);
    // The same for the whole pages inside [begin, end).
    void discard(std::size_t begin, std::size_t end);

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace mireldon

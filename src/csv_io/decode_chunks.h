// How the decoders give their consumed input back while they decode a large file.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/big_buffer.h"

namespace mireldon {

// Input decoded between two releases: large, so the releases cost little, and a multiple
// of the 2 MiB huge page, so no huge page is split.
inline constexpr std::size_t decode_chunk = std::size_t{8} << 20;

// The end of the run a decoder takes before its next release.
inline std::size_t decode_run_end(std::size_t at, std::size_t size, const BigBuffer* free_input) {
    return free_input && size - at > decode_chunk ? at + decode_chunk : size;
}

// Gives back the whole huge pages of `free_input` that lie below byte `consumed` of `in`.
inline void release_consumed(BigBuffer* free_input, std::string_view in, std::size_t consumed) {
    if (!free_input) return;
    constexpr std::size_t huge = std::size_t{2} << 20;
    std::size_t end = static_cast<std::size_t>(in.data() - free_input->data()) + consumed;
    free_input->discard_before(end / huge * huge);
}

}  // namespace mireldon

// Turns a file's bytes into UTF-8 text the way browsers decode a document: a byte-order
// mark picks the decoder, otherwise the candidate encoding does; malformed input fails.
#pragma once
#include <optional>
#include <string_view>

#include "base/big_buffer.h"
#include "base/parallel.h"
#include "csv_io/encoding.h"

namespace mireldon {

// True when `bytes` are well-formed UTF-8: shortest forms only, no surrogates, at most
// U+10FFFF.
bool utf8_valid(std::string_view bytes);
// The same, in pieces on several threads.
bool utf8_valid(std::string_view bytes, const Parallelism& parallel);

struct DecodedText {
    BigBuffer owned;        // empty when `text` is a view into the input bytes
    std::string_view text;  // the decoded UTF-8 text (without the byte-order mark)
};

// Decodes `bytes` for `candidate`: a leading byte-order mark EF BB BF / FF FE / FE FF is
// removed and picks UTF-8 / UTF-16LE / UTF-16BE instead of the candidate; otherwise the
// candidate decodes. Returns nullopt on malformed input (for UTF-16: an unpaired surrogate
// or an odd trailing byte). UTF-8 input is checked in place, never copied: `text` then
// views `bytes`. When `free_input` is given (it must hold `bytes`), the pages of the input
// that a converting decoder has consumed are given back as it goes; the input is then
// lost, so pass it only for the last attempt.
// UTF-8 and Shift_JIS work on `parallel`'s threads, UTF-16 on this one.
std::optional<DecodedText> decode_as(std::string_view bytes, FileEncoding candidate,
                                     BigBuffer* free_input = nullptr,
                                     const Parallelism& parallel = {});

}  // namespace mireldon

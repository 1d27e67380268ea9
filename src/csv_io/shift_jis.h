// The Shift_JIS decoder (fatal: it stops at malformed input) and encoder of the WHATWG
// Encoding Standard, which is Windows code page 932 as browsers read and write it.
#pragma once
#include <string_view>

#include "base/big_buffer.h"
#include "base/parallel.h"

namespace mireldon {

// Appends the UTF-8 text of `in` to `out`; false at the first malformed sequence (a lone
// lead byte at the end included), and `out` then holds a partial text.
// When `free_input` is given (it must hold `in`), its pages are given back as they are
// consumed (BigBuffer::discard_before), so a large load never holds the bytes and the text
// at full size at once.
// The first call builds the tables from ICU's windows-31j converter; it throws
// std::runtime_error when ICU lacks that converter.
// With more than one thread the input is decoded in pieces split after line feeds, each
// once, with the same result as one pass, the partial text of malformed input included.
bool shift_jis_decode(std::string_view in, BigBuffer& out, BigBuffer* free_input = nullptr,
                      const Parallelism& parallel = {});

// The encoder for one scalar value: writes 1 or 2 bytes and returns their count, or 0 when
// the value has no Shift_JIS bytes. Beyond the browsers' encoder it writes 〜 U+301C,
// — U+2014, ‖ U+2016, ¢ U+00A2, £ U+00A3 and ¬ U+00AC as 8160, 815C, 8161, 8191, 8192
// and 81CA, the bytes Windows gives them.
int shift_jis_encode(char32_t c, unsigned char out[2]);

}  // namespace mireldon

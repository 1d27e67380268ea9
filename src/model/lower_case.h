// Unicode's default full lower-case mapping of whole UTF-8 texts, the same as ICU's root
// locale (Final_Sigma, U+0130 → i + U+0307) but fast enough to run over every cell of a
// large table: ASCII is lowered eight bytes at a time and other code points through a
// table taken from ICU once. Ill-formed bytes are copied unchanged.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mireldon {

std::string lower_case_full(std::string_view utf8);

// The most bytes that lowering a text of n bytes can give.
constexpr std::size_t max_lower_case_size(std::size_t n) { return 2 * n; }

// Writes the lowered text to `out`, which has room for max_lower_case_size(utf8.size())
// bytes, and returns the number of bytes written.
std::size_t lower_case_into(std::string_view utf8, char* out);

// Every code point whose lowering, in some context, holds `c`: `c` itself when it lowers to
// itself, its upper-case forms, U+03A3 for the final sigma, U+0130 for U+0069 and U+0307...
// Sorted ascending.
std::vector<char32_t> lower_case_sources(char32_t c);

}  // namespace mireldon

// White space as the editor understands it everywhere: the Unicode White_Space set
// (the ideographic space U+3000 included), trimming by it and the blank test.
#pragma once
#include <string_view>

namespace mireldon {

// U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// The UTF-8 text without white space at its start and end; what lies between is kept.
std::string_view trim(std::string_view utf8);

// True when the text is empty or only white space.
bool is_blank(std::string_view utf8);

}  // namespace mireldon

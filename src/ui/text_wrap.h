// Breaking a text into lines of a width, as Japanese text is set: between any two
// characters, Latin words kept whole, and no line starting with a closing mark or
// small kana ("。", "、", "」", "）", "ッ" …) or ending with an opening one.
#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace mireldon {

// A line as a byte range of the text, without the spaces at the break.
struct TextLine {
    std::size_t begin = 0, end = 0;
};

// The advance of one character (a code point) in the font the text is drawn in.
using CharAdvance = std::function<float(char32_t)>;

// The lines `text` takes within `width`; a line break in the text always ends a line.
// A word or character wider than the line stands alone on it.
std::vector<TextLine> wrap_text(std::string_view text, float width, const CharAdvance& advance);

}  // namespace mireldon

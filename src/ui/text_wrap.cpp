/*
 * Wraps UTF-8 text into lines given as byte ranges. decode turns the text into characters with
 * their byte offsets and advances, and may_break judges each neighbouring pair. wrap_text walks
 * the characters greedily, remembers the last allowed break, and cuts there once the next
 * non-space character would pass the width.
 */
#include "ui/text_wrap.h"

#include <algorithm>
#include <string>

#include "ui/toolkit_ext.h"

namespace mireldon {

namespace {

// One decoded character: its byte range in the text, its code point, and its advance, which is
// zero for a newline.
struct Char {
    std::size_t begin, end;
    char32_t cp;
    float advance;
};

std::vector<Char> decode(std::string_view text, const CharAdvance& advance) {
    std::vector<Char> out;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* s = begin; s < end;) {
        unsigned int cp = 0;
        const int n = toolkit::next_utf8_char(cp, s, end);
        const auto from = static_cast<std::size_t>(s - begin);
        s += n;
        out.push_back(
            {from, static_cast<std::size_t>(s - begin), cp, cp == U'\n' ? 0.0f : advance(cp)});
    }
    return out;
}

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

// Scripts set without spaces between words: a line may break around any of them.
bool breaks_freely(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

constexpr std::u32string_view no_line_start =
    U"、。，．・：；？！‐ー゛゜ヽヾゝゞ々〻」』）］｝〕〉》】〙〗〟’”｠»"
    U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
    U"…‥〜～,.:;!?)]}%";
constexpr std::u32string_view no_line_end = U"「『（［｛〔〈《【〘〖〝‘“｟«([{";

bool in(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Whether a line may end between `before` and `after`.
bool may_break(char32_t before, char32_t after) {
    if (is_space(after)) return false;  // the spaces stay on the line that ends
    if (in(no_line_start, after) || in(no_line_end, before)) return false;
    if (is_space(before)) return true;
    // Two characters outside those scripts never break, so a Latin word stays whole: "ab" cannot
    // break, "a漢" can.
    return breaks_freely(before) || breaks_freely(after);
}

}  // namespace

std::vector<TextLine> wrap_text(std::string_view text, float width, const CharAdvance& advance) {
    const std::vector<Char> chars = decode(text, advance);
    std::vector<TextLine> lines;
    const std::size_t n = chars.size();
    auto emit = [&](std::size_t from, std::size_t to) {
        while (to > from && is_space(chars[to - 1].cp)) --to;
        // When from is n, the line is the empty one after a final newline, placed at the text's
        // end.
        const std::size_t b = from < n ? chars[from].begin : text.size();
        lines.push_back({b, to > from ? chars[to - 1].end : b});
    };
    std::size_t start = 0;
    while (start < n) {
        float used = 0.0f;
        // A break is only recorded for i > start, so last_break == start means the line has no
        // break yet.
        std::size_t last_break = start;  // none yet
        std::size_t i = start;
        std::size_t next = n;
        for (; i < n; ++i) {
            const Char& c = chars[i];
            if (c.cp == U'\n') {
                emit(start, i);
                next = i + 1;
                break;
            }
            if (i > start && may_break(chars[i - 1].cp, c.cp)) last_break = i;
            // Spaces may run past the edge; they are dropped at the break.
            if (i > start && !is_space(c.cp) && used + c.advance > width) {
                // Example with width 10 and advance 4: in "ab cd", the space runs to 12 unchecked
                // and c records a break at 3. c's overflow then emits "ab" (the trailing space is
                // trimmed) and the next line starts at c. With no break, the cut falls before the
                // overflowing character.
                const std::size_t at = last_break > start ? last_break : i;
                emit(start, at);
                next = at;
                while (next < n && is_space(chars[next].cp)) ++next;
                break;
            }
            used += c.advance;
        }
        if (i == n) {
            emit(start, n);
            return lines;
        }
        start = next;
        // A text ending in a newline gets a final empty line.
        if (start == n && chars[n - 1].cp == U'\n') emit(n, n);
    }
    // Empty text still yields one empty line.
    if (lines.empty()) lines.push_back({0, 0});
    return lines;
}

}  // namespace mireldon

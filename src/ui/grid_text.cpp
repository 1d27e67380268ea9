#include "ui/grid_text.h"

#include <vector>

#include "model/utf8_scan.h"

namespace mireldon {

namespace {
constexpr std::string_view line_mark = "\xE2\x86\xB5";    // U+21B5
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

std::string cell_preview_text(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size() < limit * 4 ? text.size() : limit * 4);
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size() && written < limit;) {
        const CodePointAt c = decode_utf8(text, i);
        if (c.cp == U'\r') {
            i += c.size;
            continue;
        }
        if (c.cp == U'\n')
            out += line_mark;
        else if (c.cp == ill_formed)
            out += replacement;  // keeps the label valid UTF-8
        else if (c.cp < 0x20)
            out += ' ';
        else
            out.append(text.substr(i, c.size));
        i += c.size;
        ++written;
    }
    return out;
}

namespace {

// Byte offsets of the character boundaries: ends[k] is where the first k characters end.
std::vector<std::size_t> character_ends(std::string_view text) {
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i < text.size();) {
        i += decode_utf8(text, i).size;
        ends.push_back(i);
    }
    return ends;
}

// The longest prefix of whole characters (of `n`) whose width with the mark fits, taking a
// longer prefix as never narrower; 0 when none does.
template <typename WidthWithMark>
std::size_t longest_fitting_prefix(std::size_t n, float allowance, WidthWithMark width_with_mark) {
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width_with_mark(mid) <= allowance)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::string prefix_with_mark(std::string_view text, std::size_t bytes) {
    std::string out(text.substr(0, bytes));
    out += ellipsis;
    return out;
}

}  // namespace

std::string fit_with_ellipsis(std::string_view text, float allowance, const MeasureText& measure) {
    if (measure(text) <= allowance) return std::string(text);
    const std::vector<std::size_t> ends = character_ends(text);
    std::string candidate;
    const std::size_t k = longest_fitting_prefix(ends.size() - 1, allowance, [&](std::size_t m) {
        candidate = prefix_with_mark(text, ends[m]);
        return measure(candidate);
    });
    return prefix_with_mark(text, ends[k]);
}

std::string shorten_in_middle(std::string_view text, float allowance, const MeasureText& measure) {
    if (measure(text) <= allowance) return std::string(text);
    const std::vector<std::size_t> ends = character_ends(text);
    const std::size_t n = ends.size() - 1;
    // k characters kept: the first (k + 1) / 2 and the last k / 2, so a longer k is never
    // narrower.
    auto shortened = [&](std::size_t k) {
        std::string out(text.substr(0, ends[(k + 1) / 2]));
        out += ellipsis;
        out.append(text.substr(ends[n - k / 2]));
        return out;
    };
    // Every character but one kept would be no shorter than the text itself.
    const std::size_t k = longest_fitting_prefix(
        n > 0 ? n - 1 : 0, allowance, [&](std::size_t m) { return measure(shortened(m)); });
    return shortened(k);
}

std::string fit_with_ellipsis(std::string_view text, float allowance,
                              const std::vector<float>& prefix_widths, float mark_width) {
    if (prefix_widths.back() <= allowance) return std::string(text);
    const std::vector<std::size_t> ends = character_ends(text);
    const std::size_t k = longest_fitting_prefix(
        ends.size() - 1, allowance, [&](std::size_t m) { return prefix_widths[m] + mark_width; });
    return prefix_with_mark(text, ends[k]);
}

}  // namespace mireldon

#include "ui/grid_text.h"

#include <vector>

#include "model/utf8_scan.h"

namespace mireldon {

namespace {
constexpr std::string_view ellipsis = "\xE2\x80\xA6";     // U+2026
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
        else if (c.cp == kIllFormed)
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

std::string fit_with_ellipsis(std::string_view text, float allowance, const MeasureText& measure) {
    if (measure(text) <= allowance) return std::string(text);
    // Byte offsets of the character boundaries: ends[k] is where the first k characters end.
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i < text.size();) {
        i += decode_utf8(text, i).size;
        ends.push_back(i);
    }
    std::size_t lo = 0, hi = ends.size() - 1;
    std::string candidate;
    auto with_mark = [&](std::size_t k) {
        candidate.assign(text.substr(0, ends[k]));
        candidate += ellipsis;
        return measure(candidate);
    };
    // The longest prefix that fits with the mark, taking a longer prefix as never narrower.
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (with_mark(mid) <= allowance)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string out(text.substr(0, ends[lo]));
    out += ellipsis;
    return out;
}

}  // namespace mireldon

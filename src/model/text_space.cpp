/*
 * Decides which code points count as white space and uses that to trim UTF-8 text at both ends and
 * to test it for blankness. It decodes with the utf8_scan helpers, forwards from the start and
 * backwards from the end.
 */
#include "model/text_space.h"

#include "model/utf8_scan.h"

namespace mireldon {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const CodePointAt c = decode_utf8(utf8, begin);
        // An ill-formed byte stops the scan like any non-space, so malformed bytes are never
        // trimmed away.
        if (c.cp == ill_formed || !is_white_space(c.cp)) break;
        begin += c.size;
    }
    std::size_t end = utf8.size();
    // Stopping at begin keeps the backward scan out of bytes the forward scan already passed;
    // all-white text gives an empty view.
    while (end > begin) {
        const CodePointAt c = decode_utf8_before(utf8, end);
        if (c.cp == ill_formed || !is_white_space(c.cp)) break;
        end -= c.size;
    }
    return utf8.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const CodePointAt c = decode_utf8(utf8, i);
        // An ill-formed byte makes the text not blank.
        if (c.cp == ill_formed || !is_white_space(c.cp)) return false;
        i += c.size;
    }
    return true;
}

}  // namespace mireldon

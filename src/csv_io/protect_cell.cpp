#include "csv_io/protect_cell.h"

#include <cstddef>

#include "detect/code_number.h"
#include "model/text_space.h"

namespace mireldon {

namespace {

// What may stand between the digits of a zero-led number: "/" too, for dates like 01/02.
bool is_separator(unsigned char c) {
    switch (c) {
        case ' ':
        case '(':
        case ')':
        case '-':
        case '.':
        case '/':
            return true;
        default:
            return false;
    }
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Zero-led digits, separators between them.
bool zero_led_digits(std::string_view t) {
    if (t.empty() || t[0] != '0') return false;
    std::size_t digits = 0;
    for (char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_digit(c))
            ++digits;
        else if (!is_separator(c))
            return false;
    }
    return digits >= 2;
}

// Whether the first byte already rules protection out: a character that is neither white
// space, nor a digit, nor a separator begins the trimmed text. Most cells end here.
bool ruled_out_by_first_byte(unsigned char b) {
    if (b >= 0x80) {
        // Only these lead bytes begin white space: C2 (U+0085, U+00A0), E1 (U+1680),
        // E2 (U+2000 to U+205F), E3 (U+3000).
        return b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3;
    }
    if (is_digit(b) || is_separator(b)) return false;
    // ASCII white space besides the space: TAB, LF, VT, FF and CR.
    return b < '\t' || b > '\r';
}

}  // namespace

bool needs_protection(std::string_view cell) {
    if (cell.empty() || ruled_out_by_first_byte(static_cast<unsigned char>(cell[0]))) return false;
    // Reading takes one leading TAB from every field, so a cell's own first TAB needs another.
    if (cell[0] == '\t') return true;
    std::string_view t = trim(cell);
    if (t.empty()) return false;
    return zero_led_digits(t) || is_code_number(t);
}

std::string protect_cell(std::string_view cell) {
    if (!needs_protection(cell)) return std::string(cell);
    std::string out;
    out.reserve(cell.size() + 1);
    out += '\t';
    out += cell;
    return out;
}

}  // namespace mireldon

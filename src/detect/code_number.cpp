/*
 * Recognises postal-code and telephone-number shapes by counting ASCII digits while letting
 * spaces, parentheses, dots and hyphens pass.
 */
#include "detect/code_number.h"

#include <cstddef>

#include "model/text_space.h"

namespace mireldon {

bool is_code_number(std::string_view text) {
    std::string_view t = trim(text);
    std::size_t digits = 0;
    char first = 0;
    bool hyphen = false;
    // Byte by byte: a non-ASCII byte is neither a digit nor a separator.
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            if (digits++ == 0) first = c;
            continue;
        }
        switch (c) {
            case '-':
                hyphen = true;
                [[fallthrough]];
            case ' ':
            case '(':
            case ')':
            case '.':
                continue;
            default:
                return false;
        }
    }
    // E.g. "123-456" has six digits and a hyphen; "1234567" and "123-4567" pass the next test with
    // seven; "03-1234-5678" has ten digits starting with 0.
    if ((digits == 6 || digits == 7) && hyphen) return true;
    if (digits == 7) return true;
    return digits >= 9 && digits <= 11 && first == '0';
}

}  // namespace mireldon

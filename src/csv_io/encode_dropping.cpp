/*
 * Filters a UTF-8 cell for Shift_JIS by asking the encoder about each non-ASCII character and
 * copying only those that map. UTF-8 text is returned whole.
 */
#include "csv_io/encode_dropping.h"

#include "csv_io/shift_jis.h"
#include "model/utf8_scan.h"

namespace mireldon {

FilteredText encode_dropping(std::string_view text, FileEncoding encoding) {
    FilteredText out;
    if (encoding == FileEncoding::Utf8) {
        out.text = text;
        return out;
    }
    out.text.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Every ASCII character has a Shift_JIS byte of its own.
        std::size_t run = i;
        while (run < n && p[run] < 0x80) ++run;
        out.text.append(text.data() + i, run - i);
        i = run;
        if (i == n) break;
        CodePointAt c = decode_utf8(text, i);
        // An ill-formed byte is kept on its own, and the scan moves on by one byte so that what
        // follows still decodes.
        if (c.cp == ill_formed) {
            out.text.push_back(text[i]);
            ++i;
            continue;
        }
        // The encoded bytes are thrown away: the call only tests whether the character maps,
        // because the output stays UTF-8.
        unsigned char bytes[2];
        if (shift_jis_encode(c.cp, bytes) == 0) {
            out.dropped = true;
        } else {
            out.text.append(text.data() + i, c.size);
        }
        i += c.size;
    }
    return out;
}

}  // namespace mireldon

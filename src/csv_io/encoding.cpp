/*
 * Maps each encoding to its standard name and its user-facing label, with a dash when none is
 * known.
 */
#include "csv_io/encoding.h"

namespace mireldon {

const char* standard_name(FileEncoding e) {
    switch (e) {
        case FileEncoding::Utf8:
            return "UTF-8";
        case FileEncoding::ShiftJis:
            return "Shift_JIS";
    }
    // Reached only for a value outside the enumerators, which then falls back to UTF-8.
    return "UTF-8";
}

std::string encoding_label(std::optional<FileEncoding> e) {
    if (!e) return "—";
    switch (*e) {
        case FileEncoding::Utf8:
            return "UTF-8";
        case FileEncoding::ShiftJis:
            return "Shift-JIS（CP932）";
    }
    return standard_name(*e);
}

}  // namespace mireldon

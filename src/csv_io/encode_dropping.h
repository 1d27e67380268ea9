// The character filter of saving: leaves out the characters that a file's encoding cannot
// hold, so the rest of the cell can still be written.
#pragma once
#include <string>
#include <string_view>

#include "csv_io/encoding.h"

namespace mireldon {

struct FilteredText {
    std::string text;      // still UTF-8 text, not the encoding's bytes
    bool dropped = false;  // whether any character was left out
};

// UTF-8 keeps every character. Shift_JIS tests each character on its own with its encoder
// and leaves out the unmappable ones. Bytes that are not well-formed UTF-8 are kept as they
// are, so that the later validity check of the written text still sees them.
FilteredText encode_dropping(std::string_view text, FileEncoding encoding);

}  // namespace mireldon

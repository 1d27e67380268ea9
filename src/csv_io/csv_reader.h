// Reads comma-separated text into a header and rows, in place: cells are views
// into the text itself, which the rows keep alive through a shared handle.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "base/parallel.h"
#include "model/row.h"

namespace mireldon {

// The name given to a header record without any field.
inline constexpr const char* empty_header_name = "(空のヘッダー)";

// A row keeps its cells as 32-bit offsets from the record's start, so no
// record may be longer than this.
inline constexpr std::size_t largest_record_bytes = 0xFFFFFFFFu;

struct CsvTable {
    bool has_records = false;  // false: the text held no record at all
    Header header;             // the first record
    Rows rows;                 // the other records, each with at most header.size() cells
};

struct CsvReadError {
    std::string text;
};

using CsvReadResult = std::variant<CsvTable, CsvReadError>;

// Reads `text` (UTF-8) as CSV records: "," separates fields, a field beginning
// with a double quote is quoted (a doubled quote stands for one; text after the
// closing quote is appended; an unclosed quote runs to the end), records end at
// CR, LF or CR LF outside quotes, empty lines make no record, one U+FEFF at the
// very start is skipped and every field loses one leading TAB.
// The bytes of `text` are rewritten where quotes are removed; the rows view
// them and hold `keep`, which must keep `text` alive. Fails only for a record
// longer than `max_record_bytes`, and then leaves `text` unchanged.
// With more than one thread, the text is read in pieces with the same result.
CsvReadResult read_csv_in_place(std::span<char> text, std::shared_ptr<const void> keep,
                                std::size_t max_record_bytes = largest_record_bytes,
                                const Parallelism& parallel = {});

}  // namespace mireldon

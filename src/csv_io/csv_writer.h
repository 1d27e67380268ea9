// Turning the table into the bytes of a saved CSV file, in one pass over the cells.
#pragma once
#include <string>
#include <variant>

#include "csv_io/big_buffer.h"
#include "csv_io/encoding.h"
#include "model/row.h"

namespace mireldon {

struct SaveBytes {
    BigBuffer bytes;       // the whole file, in the table's encoding, without a byte-order mark
    bool dropped = false;  // some character, in any cell or the header, had no bytes in it
};

// The header and then every row, each row evened out to the header's width; every cell
// filtered for the encoding, then protected against losing leading zeros; every field in
// double quotes with quotes doubled, comma-separated, LF after every record. The table is
// never copied: each cell is encoded straight into the output.
// Errors: "CSVの書き込みに失敗しました" when no record can be written (a header without
// names, or the output does not fit in memory); "CSVバッファが有効なUTF-8ではありません"
// when a cell is not well-formed UTF-8.
std::variant<SaveBytes, std::string> build_save_bytes(const Header& header, const Rows& rows,
                                                      FileEncoding enc);

}  // namespace mireldon

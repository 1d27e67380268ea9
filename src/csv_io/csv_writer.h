// Turning the table into the bytes of a saved CSV file, in one pass over the cells,
// streamed in chunks so that a save needs little memory beyond the table.
#pragma once
#include <cstddef>
#include <string>
#include <variant>

#include "base/big_buffer.h"
#include "csv_io/byte_sink.h"
#include "csv_io/encoding.h"
#include "model/row.h"

namespace mireldon {

// The size of the chunks handed to the sink (the last one may be shorter).
inline constexpr std::size_t save_chunk = std::size_t{4} << 20;

struct CsvWritten {
    bool dropped = false;  // some character, in any cell or the header, had no bytes in it
};

// The header and then every row, each row written with exactly the header's number of
// fields (a missing cell as an empty one, extra cells left out); every cell filtered for
// the encoding, then protected against losing leading zeros; every field in double quotes
// with quotes doubled, comma-separated, LF after every record. With `utf8_bom` a UTF-8 file
// begins with the byte-order mark (never a file in another encoding). The table is never
// copied: each cell is encoded straight into a buffer of `chunk` bytes, handed to `sink`
// whenever it is full.
// Errors: "CSVの書き込みに失敗しました" when no record can be written (a header without
// names, no memory for the buffer) or the sink refused a chunk;
// "CSVバッファが有効なUTF-8ではありません" when a cell is not well-formed UTF-8.
std::variant<CsvWritten, std::string> write_save_csv(const Header& header, const Rows& rows,
                                                     FileEncoding enc, bool utf8_bom,
                                                     const ByteSink& sink,
                                                     std::size_t chunk = save_chunk);

struct SaveBytes {
    BigBuffer bytes;  // the whole file
    bool dropped = false;
};

// The same bytes gathered in memory, for callers that want the whole file at once.
std::variant<SaveBytes, std::string> build_save_bytes(const Header& header, const Rows& rows,
                                                      FileEncoding enc, bool utf8_bom = false,
                                                      std::size_t chunk = save_chunk);

}  // namespace mireldon

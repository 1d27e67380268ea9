// The body of the loading thread: reads a CSV file, finds its encoding, reads its
// records and sends progress and then the document or an error text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/big_buffer.h"
#include "base/parallel.h"
#include "csv_io/csv_reader.h"
#include "csv_io/load_message.h"

namespace mireldon {

// Only regular files are read: anything else, and a file whose size or
// modification time changed while it was read, fails the load.
// Sends Progress 0.05, one Progress per 64 KiB read, and after a successful
// decoding 0.82, then 0.95 and 1.0 and Done. Every failure (the file, the
// encodings, memory) becomes the text of its Done. Sends that fail because the
// receiver is gone are ignored: the load always runs to its end.
void load_worker(LoadSender tx, std::filesystem::path path);

// Files from this size on are read, decoded and parsed on several threads; a
// smaller one takes one thread and starts none.
inline constexpr std::uint64_t parallel_from_bytes = std::uint64_t{4} << 20;

struct LoadOptions {
    // Called on the worker thread after each progress value of the reading with
    // the bytes it stands for.
    std::function<void(std::uint64_t)> after_read;
    unsigned threads = 0;  // 0: the machine's
    std::uint64_t parallel_from = parallel_from_bytes;
    std::size_t chunk = 0;  // bytes per task; 0: each step's own
    std::size_t max_record_bytes = largest_record_bytes;
};

// load_worker with its seams open, for tests and benchmarks.
void load_worker_with(LoadSender tx, std::filesystem::path path, const LoadOptions& options);

// What follows reading the file: the encoding trials (UTF-8, then Shift_JIS),
// the CSV reading and the Done message. `max_record_bytes` is the reader's
// limit for one record.
// `parallel` spreads the decoding and the reading of the records over threads.
void load_from_bytes(LoadSender& tx, std::filesystem::path path, BigBuffer bytes,
                     std::size_t max_record_bytes = largest_record_bytes,
                     const Parallelism& parallel = {});

}  // namespace mireldon

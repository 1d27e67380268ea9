// A product list loaded as the program holds it, for the benchmarks that work on a
// loaded table, and the peak-memory reset that lets them measure one step alone.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "csv_io/load_message.h"
#include "csv_io/load_worker.h"

namespace mireldon {

// Runs `load_worker` on its own thread and drains the channel until `Done`, as the
// interface does. The document, or the load's error text.
// `options` opens the worker's seams (the number of threads).
LoadResult load_document(const std::filesystem::path& path, const LoadOptions& options = {});

// The same for a benchmark that needs the table: on a failure, prints "load failed: …"
// and gives nothing.
std::optional<LoadedDocument> load_or_report(const std::filesystem::path& path);

// Lowers this process's VmHWM to its VmRSS, so the next peak belongs to what follows.
// False when the system refuses (no writable /proc/self/clear_refs).
bool reset_peak_memory();

}  // namespace mireldon

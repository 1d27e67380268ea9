// Helpers the benchmark programs share: cached input files, child processes,
// memory figures from /proc and the reference timings of Python's readers and writers.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_io/encoding.h"

namespace mireldon {

// Where generated input files are kept between runs: $MIRELDON_BENCH_DIR, else
// /tmp/mireldon-bench. Created when missing.
std::filesystem::path bench_data_dir();

// A product list of `rows` data rows in the bench folder, generated on first use
// (a note goes to stderr, since a million rows take a while).
std::filesystem::path cached_product_list(std::uint64_t rows, FileEncoding encoding,
                                          std::uint64_t seed = 1);

// "utf8" / "cp932", and the codec names Python knows them by.
const char* encoding_arg(FileEncoding encoding);
const char* python_codec(FileEncoding encoding);

// This process's resident memory now and its peak (VmRSS, VmHWM), in bytes.
struct MemoryStatus {
    std::uint64_t rss = 0;
    std::uint64_t hwm = 0;
};
MemoryStatus read_memory_status();

// Runs a program (looked up on PATH), waits for it and returns what it printed on
// standard output; its standard error goes to ours unless discarded. exit_code is
// -1 when it could not be started or was killed by a signal.
struct ChildOutput {
    int exit_code = -1;
    std::string out;
};
ChildOutput run_child(const std::vector<std::string>& argv, bool discard_stderr = false);

// The path of the running program, to start it again for a measurement in a fresh
// process (so VmHWM belongs to that measurement alone).
std::filesystem::path self_executable();

// The whitespace-separated words of a text.
std::vector<std::string> split_words(std::string_view text);

double seconds_since(std::chrono::steady_clock::time_point start);
inline double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }
double median(std::vector<double> values);

// The Python interpreter used for reference timings: $MIRELDON_PYTHON, else the
// first of python3 and /usr/bin/python3 that has pandas, else python3.
struct PythonRef {
    std::string interpreter;
    std::string version;  // empty when no interpreter runs
    bool has_pandas = false;
};
PythonRef find_python();

// find_python, with a line saying which interpreter gives the reference timings (or that
// none was found); nullopt when none runs.
std::optional<PythonRef> python_for_reference();

// The options the benchmarks share. --rows N and --runs N (each at least 1), and
// --no-python where the program takes it (`python_option`).
struct BenchArgs {
    std::uint64_t rows = 100000;
    int runs = 5;
    bool python_option = true;
    bool with_python = true;
};
// A program's own option: `i` indexes the word and may be moved on past a value; false
// when the word is not one of its options or its value is wrong.
using OtherOption = std::function<bool(std::string_view word, int& i)>;
// Reads the command line into `args`; false (the caller prints its usage) when a word is
// unknown or a value is missing or wrong.
bool parse_bench_args(int argc, char** argv, BenchArgs& args, const OtherOption& other = {});

// Runs `script` with the interpreter and the given arguments. The script prints
// the seconds it measured itself on its first line, and may print a count on
// the second; nullopt when it fails.
struct PythonTiming {
    double seconds = 0;
    std::optional<std::uint64_t> count;
};
std::optional<PythonTiming> run_python_timed(const PythonRef& python, std::string_view script,
                                             const std::vector<std::string>& args);

// Python's csv module reading the whole file: open(..., newline='') and
// list(csv.reader(f)). count is the number of records.
std::optional<PythonTiming> time_python_csv_read(const PythonRef& python,
                                                 const std::filesystem::path& path,
                                                 FileEncoding encoding);
// pandas read_csv(path, dtype=str, encoding=..., keep_default_na=False); count is
// the number of data rows. nullopt without pandas.
std::optional<PythonTiming> time_pandas_read(const PythonRef& python,
                                             const std::filesystem::path& path,
                                             FileEncoding encoding);

}  // namespace mireldon

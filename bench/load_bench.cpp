// load_bench: times loading product lists through the load worker, as the
// interface does (worker thread, channel drained until Done), and compares with
// Python's csv module and pandas on the same files.
//
//   build/bench/load_bench [--million] [--rows N] [--runs N] [--no-python]
//
// Files of 100,000 rows (or --rows N) in UTF-8 and CP932, and with --million one of
// 1,000,000 rows in CP932, and a ragged list of 30,000 columns, are generated once into
// $MIRELDON_BENCH_DIR (default /tmp/mireldon-bench) and reused. Each load runs in a fresh child
// process so that its peak memory is its own; the files are read from the page cache. Prints
// figures only.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "base/big_buffer.h"
#include "base/parallel.h"
#include "bench_document.h"
#include "bench_util.h"
#include "csv_io/csv_reader.h"
#include "csv_io/load_message.h"
#include "csv_io/load_worker.h"
#include "csv_io/text_decode.h"

namespace mireldon {
namespace {

constexpr std::string_view child_flag = "--child-load";

// The processor time of every thread of this process so far, in seconds.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints them.
std::string load_averages() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// In the child: one load (on `threads` threads, 0: the machine's), then one line "ok seconds
// cpu_seconds rows columns encoding rss_before rss_after hwm" on stdout (bytes), or
// "error <text>".
int child_load(const char* path, unsigned threads) {
    reset_peak_memory();
    MemoryStatus before = read_memory_status();
    LoadOptions options;
    options.threads = threads;
    const double cpu_start = process_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    LoadResult result = load_document(path, options);
    double seconds = seconds_since(start);
    const double cpu_seconds = process_cpu_seconds() - cpu_start;
    MemoryStatus after = read_memory_status();
    if (auto* error = std::get_if<std::string>(&result)) {
        std::printf("error %s\n", error->c_str());
        return 1;
    }
    const auto& doc = std::get<LoadedDocument>(result);
    std::printf(
        "ok %.6f %.6f %zu %zu %s %llu %llu %llu\n", seconds, cpu_seconds, doc.rows.size(),
        doc.header.size(), standard_name(doc.encoding), static_cast<unsigned long long>(before.rss),
        static_cast<unsigned long long>(after.rss), static_cast<unsigned long long>(after.hwm));
    std::fflush(stdout);
    // Freeing a million rows proves nothing here; leave it to the system.
    std::_Exit(0);
}

struct LoadFigures {
    double seconds = 0;
    double cpu_seconds = 0;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::string encoding;
    std::uint64_t rss_before = 0;
    std::uint64_t rss_after = 0;
    std::uint64_t hwm = 0;
};

std::optional<LoadFigures> measure_load_in_child(const std::filesystem::path& path,
                                                 unsigned threads) {
    ChildOutput r = run_child({self_executable().string(), std::string(child_flag), path.string(),
                               std::to_string(threads)});
    auto words = split_words(r.out);
    if (r.exit_code != 0 || words.size() != 9 || words[0] != "ok") {
        std::printf("  load failed: %s\n", r.out.empty() ? "(no output)" : r.out.c_str());
        return std::nullopt;
    }
    LoadFigures f;
    f.seconds = std::strtod(words[1].c_str(), nullptr);
    f.cpu_seconds = std::strtod(words[2].c_str(), nullptr);
    f.rows = std::strtoull(words[3].c_str(), nullptr, 10);
    f.columns = std::strtoull(words[4].c_str(), nullptr, 10);
    f.encoding = words[5];
    f.rss_before = std::strtoull(words[6].c_str(), nullptr, 10);
    f.rss_after = std::strtoull(words[7].c_str(), nullptr, 10);
    f.hwm = std::strtoull(words[8].c_str(), nullptr, 10);
    return f;
}

// `runs` loads, each in a fresh child: their times and processor times, and the last
// load's figures.
std::optional<LoadFigures> measure_runs(const std::filesystem::path& path, int runs,
                                        std::vector<double>& times, std::vector<double>& cpu_times,
                                        unsigned threads = 0) {
    std::optional<LoadFigures> last;
    for (int i = 0; i < runs; ++i) {
        last = measure_load_in_child(path, threads);
        if (!last) return std::nullopt;
        times.push_back(last->seconds);
        cpu_times.push_back(last->cpu_seconds);
    }
    return last;
}

// The two heavy steps of a Shift_JIS load on their own, on one thread and on all: decoding
// and CSV reading, each with its wall-clock and processor time, so that a figure the whole
// load misses can be put down to one of them.
void bench_steps(const std::filesystem::path& path) {
    for (unsigned threads : {1u, machine_threads()}) {
        BigBuffer bytes(std::filesystem::file_size(path) + 16);
        std::ifstream in(path, std::ios::binary);
        bytes.resize(bytes.capacity() - 16);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const Parallelism parallel{threads, 0};
        double cpu = process_cpu_seconds();
        auto start = std::chrono::steady_clock::now();
        std::optional<DecodedText> decoded =
            decode_as(bytes.view(), FileEncoding::ShiftJis, &bytes, parallel);
        const double decode_s = seconds_since(start);
        const double decode_cpu = process_cpu_seconds() - cpu;
        if (!decoded) {
            std::printf("  steps: the decoding failed\n");
            return;
        }
        auto holder = std::make_shared<BigBuffer>(std::move(decoded->owned));
        const std::span<char> text(holder->data(), holder->size());
        cpu = process_cpu_seconds();
        start = std::chrono::steady_clock::now();
        CsvReadResult read = read_csv_in_place(text, holder, largest_record_bytes, parallel);
        const double csv_s = seconds_since(start);
        const double csv_cpu = process_cpu_seconds() - cpu;
        std::printf(
            "  %-26s decoding %.3f s (processor %.3f s), CSV reading %.3f s (processor "
            "%.3f s)\n",
            threads == 1 ? "steps, one thread" : "steps, all threads", decode_s, decode_cpu, csv_s,
            csv_cpu);
    }
}

void print_reference(const char* name, const std::optional<PythonTiming>& t, double ours,
                     std::uint64_t expected_count) {
    if (!t) {
        std::printf("  %-26s not available\n", name);
        return;
    }
    std::printf("  %-26s %8.2f s   ours is %.1fx faster", name, t->seconds, t->seconds / ours);
    if (t->count && *t->count != expected_count) {
        std::printf("   (it read %llu, expected %llu)", static_cast<unsigned long long>(*t->count),
                    static_cast<unsigned long long>(expected_count));
    }
    std::printf("\n");
}

void bench_file(std::uint64_t rows, FileEncoding encoding, int runs, const PythonRef* python) {
    std::filesystem::path path = cached_product_list(rows, encoding);
    std::uint64_t size = std::filesystem::file_size(path);
    double mb = megabytes(size);
    std::printf("\n%s\n  %llu rows, %s, %.1f MB\n", path.filename().c_str(),
                static_cast<unsigned long long>(rows), encoding_arg(encoding), mb);

    std::printf("  %-26s %s at the start\n", "machine load (1/5/15 min)", load_averages().c_str());
    std::vector<double> times, cpu_times;
    std::optional<LoadFigures> last = measure_runs(path, runs, times, cpu_times);
    if (!last) return;
    double t = median(times);
    const double cpu = median(cpu_times);
    std::printf(
        "  %-26s %8.3f s   %.0f MB/s   (median of %d, %.3f..%.3f s; %u threads)   "
        "processor %.3f s\n",
        "load_worker", t, mb / t, runs, *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), machine_threads(), cpu);
    std::vector<double> one_times, one_cpu_times;
    if (auto one = measure_runs(path, runs, one_times, one_cpu_times, 1)) {
        const double t1 = median(one_times);
        const double cpu1 = median(one_cpu_times);
        std::printf(
            "  %-26s %8.3f s   %.0f MB/s   (median of %d; %.2f x file size peak)   "
            "processor %.3f s\n",
            "load_worker, one thread", t1, mb / t1, runs,
            static_cast<double>(one->hwm) / static_cast<double>(size), cpu1);
        std::printf("  %-26s %8.2f x faster   (target at least 4 x on a quiet machine)\n",
                    "all threads against one", t1 / t);
        std::printf("  %-26s %8.2f x the one-thread load's   (target at most 1.3 x)\n",
                    "processor time, threads", cpu / cpu1);
    }
    if (encoding == FileEncoding::ShiftJis) bench_steps(path);
    std::printf("  %-26s %s at the end\n", "machine load (1/5/15 min)", load_averages().c_str());
    std::printf("  %-26s %llu rows x %llu columns, %s\n", "document",
                static_cast<unsigned long long>(last->rows),
                static_cast<unsigned long long>(last->columns), last->encoding.c_str());
    if (last->rows != rows)
        std::printf("  WARNING: expected %llu rows\n", static_cast<unsigned long long>(rows));
    std::printf("  %-26s %8.2f x file size   (VmHWM %.0f MB; target at most 1.5 x)\n",
                "peak resident during load",
                static_cast<double>(last->hwm) / static_cast<double>(size), megabytes(last->hwm));
    std::uint64_t table =
        last->rss_after > last->rss_before ? last->rss_after - last->rss_before : 0;
    std::printf("  %-26s %8.2f x file size   (%.0f MB over the %.0f MB before)\n",
                "resident table after load", static_cast<double>(table) / static_cast<double>(size),
                megabytes(table), megabytes(last->rss_before));

    if (!python) return;
    print_reference("python csv.reader", time_python_csv_read(*python, path, encoding), t,
                    rows + 1);
    print_reference("pandas read_csv", time_pandas_read(*python, path, encoding), t, rows);
}

// A ragged list: a header of 30,000 columns over 5,000 rows of one cell each
// (about 209 KB). Padding every row to the header's width would take gigabytes.
std::filesystem::path cached_ragged_list() {
    std::filesystem::path path = bench_data_dir() / "ragged-30000x5000.csv";
    if (std::filesystem::exists(path)) return path;
    std::string text;
    for (int c = 0; c < 30000; ++c) text += (c ? ",c" : "c") + std::to_string(c);
    text += "\n";
    for (int r = 0; r < 5000; ++r) text += std::to_string(r) + "\n";
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

void bench_ragged(int runs) {
    std::filesystem::path path = cached_ragged_list();
    std::uint64_t size = std::filesystem::file_size(path);
    std::printf("\n%s\n  30000 columns, 5000 rows of one cell, %.3f MB\n", path.filename().c_str(),
                megabytes(size));
    std::vector<double> times, cpu_times;
    std::optional<LoadFigures> last = measure_runs(path, runs, times, cpu_times);
    if (!last) return;
    const double t = median(times);
    const std::uint64_t growth = last->hwm > last->rss_before ? last->hwm - last->rss_before : 0;
    std::printf("  %-26s %8.4f s   (median of %d; target under 1 s)\n", "load_worker", t, runs);
    std::printf(
        "  %-26s %8.2f x file size   (%.2f MB over the %.1f MB before; target under 20 x)\n",
        "peak resident growth", static_cast<double>(growth) / static_cast<double>(size),
        megabytes(growth), megabytes(last->rss_before));
    std::printf("  %-26s %8.2f x file size   (VmHWM %.1f MB, the whole process)\n", "peak resident",
                static_cast<double>(last->hwm) / static_cast<double>(size), megabytes(last->hwm));
}

int usage() {
    std::fprintf(stderr, "usage: load_bench [--million] [--rows N] [--runs N] [--no-python]\n");
    return 2;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    if (argc == 4 && argv[1] == child_flag)
        return child_load(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));

    bool million = false;
    BenchArgs args;
    const bool parsed = parse_bench_args(argc, argv, args, [&](std::string_view word, int&) {
        if (word != "--million") return false;
        million = true;
        return true;
    });
    if (!parsed) return usage();
    const int runs = args.runs;
    const std::uint64_t rows = args.rows;

    std::printf("load_bench: MB = 10^6 bytes; memory figures are multiples of the file size\n");
    std::optional<PythonRef> python;
    if (args.with_python) python = python_for_reference();
    const PythonRef* py = python ? &*python : nullptr;
    bench_ragged(runs);
    bench_file(rows, FileEncoding::Utf8, runs, py);
    bench_file(rows, FileEncoding::ShiftJis, runs, py);
    if (million) bench_file(1000000, FileEncoding::ShiftJis, runs, py);
    return 0;
}

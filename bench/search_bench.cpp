// search_bench: times the search over every cell of a loaded product list, as one
// change of the query in the search window runs it, and compares with the same
// lower-casing substring search in Python.
//
//   build/bench/search_bench [--rows N] [--runs N] [--python-runs N] [--no-python] [QUERY...]
//
// The 100,000-row UTF-8 file (or --rows N) comes from $MIRELDON_BENCH_DIR (default
// /tmp/mireldon-bench), generated on first use, and is loaded through the load worker.
// Every query searches all rows and all columns. Prints figures only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench_document.h"
#include "bench_util.h"
#include "model/search.h"

namespace mireldon {
namespace {

const std::vector<std::string> kDefaultQueries = {"e", "送料無料", "kids", "ＡＢＣ", "σ", "0120"};

constexpr double kTargetSeconds = 0.25;
constexpr double kTargetFaster = 4.0;

// The csv module reads the file first; then, per query and run, one pass of str.lower() and
// `in` over every cell of the data rows. One line "seconds hits" per query (median of runs).
constexpr std::string_view kPythonSearch = R"(
import csv, statistics, sys, time
path, codec, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path, encoding=codec, newline='') as f:
    data = list(csv.reader(f))[1:]
def search(q):
    n = 0
    for row in data:
        for cell in row:
            if q in cell.lower():
                n += 1
    return n
for query in sys.argv[4:]:
    q = query.strip().lower()
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        hits = search(q)
        times.append(time.perf_counter() - t)
    print(statistics.median(times), hits)
)";

struct PythonSearch {
    double seconds = 0;
    std::uint64_t hits = 0;
};

std::vector<std::optional<PythonSearch>> time_python_search(const PythonRef& python,
                                                            const std::filesystem::path& path,
                                                            const std::vector<std::string>& queries,
                                                            int runs) {
    std::vector<std::optional<PythonSearch>> out(queries.size());
    if (python.version.empty()) return out;
    std::vector<std::string> argv = {python.interpreter,
                                     "-c",
                                     std::string(kPythonSearch),
                                     path.string(),
                                     python_codec(FileEncoding::Utf8),
                                     std::to_string(runs)};
    argv.insert(argv.end(), queries.begin(), queries.end());
    ChildOutput r = run_child(argv);
    if (r.exit_code != 0) return out;
    auto words = split_words(r.out);
    for (std::size_t i = 0; i < queries.size() && 2 * i + 1 < words.size(); ++i)
        out[i] = PythonSearch{std::strtod(words[2 * i].c_str(), nullptr),
                              std::strtoull(words[2 * i + 1].c_str(), nullptr, 10)};
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: search_bench [--rows N] [--runs N] [--python-runs N] [--no-python] "
                 "[QUERY...]\n");
    return 2;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    bool with_python = true;
    int runs = 7;
    int python_runs = 3;
    std::uint64_t rows = 100000;
    std::vector<std::string> queries;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-python") {
            with_python = false;
        } else if (arg == "--rows" && i + 1 < argc) {
            rows = std::strtoull(argv[++i], nullptr, 10);
            if (rows < 1) return usage();
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) return usage();
        } else if (arg == "--python-runs" && i + 1 < argc) {
            python_runs = std::atoi(argv[++i]);
            if (python_runs < 1) return usage();
        } else if (arg.starts_with("--")) {
            return usage();
        } else {
            queries.emplace_back(arg);
        }
    }
    if (queries.empty()) queries = kDefaultQueries;

    std::filesystem::path path = cached_product_list(rows, FileEncoding::Utf8);
    auto start = std::chrono::steady_clock::now();
    LoadResult loaded = load_document(path);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::printf("load failed: %s\n", error->c_str());
        return 1;
    }
    const LoadedDocument& doc = std::get<LoadedDocument>(loaded);
    std::vector<std::size_t> column_order(doc.header.size());
    std::iota(column_order.begin(), column_order.end(), std::size_t{0});
    std::printf(
        "search_bench: %s\n  %zu rows x %zu columns = %zu cells, %.1f MB, loaded in %.2f s\n",
        path.filename().c_str(), doc.rows.size(), doc.header.size(),
        doc.rows.size() * doc.header.size(), megabytes(std::filesystem::file_size(path)),
        seconds_since(start));

    std::vector<std::optional<PythonSearch>> python_times(queries.size());
    if (with_python) {
        PythonRef python = find_python();
        if (python.version.empty()) {
            std::printf("python: not found, reference timings skipped\n");
        } else {
            std::printf("python: %s %s (csv module, str.lower() and `in`, median of %d)\n",
                        python.interpreter.c_str(), python.version.c_str(), python_runs);
            python_times = time_python_search(python, path, queries, python_runs);
        }
    }

    std::printf("target: under %.0f ms per query change and at least %.0fx faster than Python\n",
                kTargetSeconds * 1000, kTargetFaster);
    std::printf("\n  %-14s %10s %10s %11s %10s %10s %9s\n", "query", "find_hits", "min..max",
                "hits", "python", "py hits", "faster");
    for (std::size_t q = 0; q < queries.size(); ++q) {
        std::vector<double> times;
        std::size_t hits = 0;
        for (int i = 0; i <= runs; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            std::vector<SearchHit> found =
                find_hits(doc.rows, column_order, std::nullopt, queries[q]);
            double s = seconds_since(t0);
            hits = found.size();
            if (i > 0) times.push_back(s);  // the first run only warms up
        }
        double t = median(times);
        double lo = *std::min_element(times.begin(), times.end());
        double hi = *std::max_element(times.begin(), times.end());
        // Pad by display columns: the queries are mostly multi-byte text.
        std::string shown = "\"" + queries[q] + "\"";
        std::printf("  %s", shown.c_str());
        std::size_t width = 0;
        for (unsigned char c : shown) {
            if ((c & 0xC0) != 0x80) width += c >= 0xE1 ? 2 : 1;  // CJK and full-width: 2
        }
        for (; width < 14; ++width) std::printf(" ");
        std::printf(" %8.1f ms %4.0f..%-4.0f %11zu", t * 1000, lo * 1000, hi * 1000, hits);
        if (const auto& py = python_times[q]) {
            std::printf(" %8.0f ms %10llu %8.1fx%s", py->seconds * 1000,
                        static_cast<unsigned long long>(py->hits), py->seconds / t,
                        py->hits != hits ? "  (hit counts differ)" : "");
        } else {
            std::printf(" %10s", "n/a");
        }
        std::printf("\n");
    }
    std::printf("\n(ms per query over all cells: median of %d runs after one warm-up run)\n", runs);
    return 0;
}

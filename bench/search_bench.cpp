// search_bench: times the search over every cell of a loaded product list, as one
// change of the query in the search window runs it (on the threads it takes for the
// table), checks its hits against a one-thread pass, and compares with the same
// lower-casing substring search in Python.
//
//   build/bench/search_bench [--rows N]... [--runs N] [--python-runs N] [--no-python]
//                            [--typing-only] [QUERY...]
//
// Then it types queries character by character as the search window sees them: each
// longer query searches only the last hits (refine_hits), timed beside the full search of
// the same query and checked against it; then a backspace and a fresh query, which search
// afresh.
//
// The 100,000- and 1,000,000-row UTF-8 files (or each --rows N) come from
// $MIRELDON_BENCH_DIR (default /tmp/mireldon-bench), generated on first use, and are loaded
// through the load worker. Every query searches all rows and all columns. Python runs on
// the lists of at most 100,000 rows. Prints figures only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bench_document.h"
#include "bench_util.h"
#include "model/search.h"

namespace mireldon {
namespace {

const std::vector<std::string> kDefaultQueries = {"e", "送料無料", "kids", "ＡＢＣ", "σ", "0120"};

const std::vector<std::string> kTypedQueries = {"item-100000", "送料無料"};
const std::string kFreshQuery = "kids";

constexpr double target_seconds = 0.25;    // at a million rows
constexpr double target_keystroke = 0.03;  // a longer query, at a million rows
constexpr double target_fresh = 0.15;      // a fresh query, at a million rows, quiet machine
constexpr double target_faster = 8.0;      // than Python, at 100,000 rows
constexpr std::uint64_t python_max_rows = 100000;

// The csv module reads the file first; then, per query and run, one pass of str.lower() and
// `in` over every cell of the data rows. One line "seconds hits" per query (median of runs).
constexpr std::string_view python_search = R"(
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
                                     std::string(python_search),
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
                 "usage: search_bench [--rows N]... [--runs N] [--python-runs N] [--no-python] "
                 "[--typing-only] [QUERY...]\n");
    return 2;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor time of the calling thread, so that other work on the machine does not count.
template <class F>
double median_cpu_seconds(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t0 = thread_cpu_seconds();
        f();
        times.push_back(thread_cpu_seconds() - t0);
    }
    return median(times);
}

void print_query(const std::string& query) {
    // Pad by display columns: the queries are mostly multi-byte text.
    std::string shown = "\"" + query + "\"";
    std::printf("  %s", shown.c_str());
    std::size_t width = 0;
    for (unsigned char c : shown) {
        if ((c & 0xC0) != 0x80) width += c >= 0xE1 ? 2 : 1;  // CJK and full-width: 2
    }
    for (; width < 14; ++width) std::printf(" ");
}

// The machine's load average over the last minute, as `uptime` shows it.
double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0;  // median seconds
    double cpu = 0;   // median processor seconds of all threads together
};

// `runs` calls of `f`; `out` keeps the last result.
template <class F>
Timing time_runs(int runs, std::vector<SearchHit>& out, F&& f) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = process_cpu_seconds();
        out = f();
        cpus.push_back(process_cpu_seconds() - c0);
        walls.push_back(seconds_since(t0));
    }
    return {median(walls), median(cpus)};
}

// The leading `n` code points of `s`.
std::string first_code_points(const std::string& s, std::size_t n) {
    std::size_t at = 0;
    for (; at < s.size() && n > 0; --n) do
            ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80);
    return s.substr(0, at);
}

// One typed query, character by character: the first keystroke searches every cell, each
// later one only the last hits, beside the full search; then a backspace and a fresh query.
void bench_typing(const LoadedDocument& doc, const std::vector<std::size_t>& column_order,
                  const std::string& typed, int runs) {
    auto full = [&](const std::string& q) {
        return
            [&doc, &column_order, q] { return find_hits(doc.rows, column_order, std::nullopt, q); };
    };
    std::printf("\n  typing \"%s\" (load average %.1f)\n", typed.c_str(), load_average());
    std::printf("  %-14s %10s %10s %10s %10s %11s %s\n", "query", "keystroke", "cpu", "full", "cpu",
                "hits", "same hits");
    std::vector<SearchHit> last, full_hits;
    double worst = 0;
    for (std::size_t n = 1; first_code_points(typed, n - 1).size() < typed.size(); ++n) {
        const std::string query = first_code_points(typed, n);
        const std::vector<SearchHit> earlier = last;
        Timing t;
        if (n == 1) {
            t = time_runs(runs, last, full(query));
        } else {
            t = time_runs(runs, last,
                          [&] { return refine_hits(doc.rows, column_order, earlier, query); });
            worst = std::max(worst, t.wall);
        }
        const Timing t_full = time_runs(runs, full_hits, full(query));
        print_query(query);
        std::printf(" %8.1f ms %7.1f ms %7.1f ms %7.1f ms %11zu %s\n", t.wall * 1000, t.cpu * 1000,
                    t_full.wall * 1000, t_full.cpu * 1000, last.size(),
                    last == full_hits ? "yes" : "NO");
    }
    std::printf("  longest later keystroke: %.1f ms (target under %.0f ms)\n", worst * 1000,
                target_keystroke * 1000);
    // A backspace and a fresh query search every cell, as the first keystroke does.
    std::string back = typed;
    while (!back.empty() && (static_cast<unsigned char>(back.back()) & 0xC0) == 0x80)
        back.pop_back();
    if (!back.empty()) back.pop_back();
    for (const auto& [what, q] :
         {std::pair<const char*, std::string>{"backspace", back},
          std::pair<const char*, std::string>{"fresh query", kFreshQuery}}) {
        const Timing t = time_runs(runs, last, full(q));
        std::printf("  %-11s", what);
        print_query(q);
        std::printf(" %8.1f ms %7.1f ms cpu %11zu hits (target under %.0f ms on a quiet machine)\n",
                    t.wall * 1000, t.cpu * 1000, last.size(), target_fresh * 1000);
    }
}

// One list: load it, then per query the search on its threads, one thread, and Python.
int bench_rows(std::uint64_t rows, const std::vector<std::string>& queries, int runs,
               int python_runs, bool with_python, bool typing_only) {
    std::filesystem::path path = cached_product_list(rows, FileEncoding::Utf8);
    auto start = std::chrono::steady_clock::now();
    std::optional<LoadedDocument> loaded = load_or_report(path);
    if (!loaded) return 1;
    const LoadedDocument& doc = *loaded;
    std::vector<std::size_t> column_order(doc.header.size());
    std::iota(column_order.begin(), column_order.end(), std::size_t{0});
    const std::size_t cells = doc.rows.size() * doc.header.size();
    std::printf(
        "\nsearch_bench: %s\n  %zu rows x %zu columns = %zu cells, %.1f MB, loaded in "
        "%.2f s; searched on %zu threads (%u cores)\n",
        path.filename().c_str(), doc.rows.size(), doc.header.size(), cells,
        megabytes(std::filesystem::file_size(path)), seconds_since(start), search_threads(cells),
        std::thread::hardware_concurrency());

    if (typing_only) {
        for (const std::string& typed : kTypedQueries) bench_typing(doc, column_order, typed, runs);
        return 0;
    }
    std::vector<std::optional<PythonSearch>> python_times(queries.size());
    if (with_python && rows <= python_max_rows) {
        PythonRef python = find_python();
        if (python.version.empty()) {
            std::printf("python: not found, reference timings skipped\n");
        } else {
            std::printf("python: %s %s (csv module, str.lower() and `in`, median of %d)\n",
                        python.interpreter.c_str(), python.version.c_str(), python_runs);
            python_times = time_python_search(python, path, queries, python_runs);
        }
    }

    std::printf("\n  %-14s %10s %10s %11s %11s %10s %10s %9s\n", "query", "find_hits", "min..max",
                "1 thread cpu", "hits", "python", "py hits", "faster");
    for (std::size_t q = 0; q < queries.size(); ++q) {
        auto search = [&] { return find_hits(doc.rows, column_order, std::nullopt, queries[q]); };
        const std::vector<SearchHit> hits = search();  // also warms up
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            const std::size_t n = search().size();
            times.push_back(seconds_since(t0));
            if (n != hits.size()) std::printf("  (hit counts differ between runs)\n");
        }
        std::vector<SearchHit> one;
        const double one_thread = median_cpu_seconds(std::max(1, runs / 3), [&] {
            one = find_hits(doc.rows, column_order, std::nullopt, queries[q], 1);
        });
        const double t = median(times);
        const double lo = *std::min_element(times.begin(), times.end());
        const double hi = *std::max_element(times.begin(), times.end());
        print_query(queries[q]);
        std::printf(" %8.1f ms %4.0f..%-4.0f %8.1f ms %11zu", t * 1000, lo * 1000, hi * 1000,
                    one_thread * 1000, hits.size());
        if (const auto& py = python_times[q]) {
            std::printf(" %8.0f ms %10llu %8.1fx%s", py->seconds * 1000,
                        static_cast<unsigned long long>(py->hits), py->seconds / t,
                        py->hits != hits.size() ? "  (hit counts differ)" : "");
        } else {
            std::printf(" %10s", "n/a");
        }
        if (one != hits) std::printf("  (NOT the one-thread hits)");
        std::printf("\n");
    }
    for (const std::string& typed : kTypedQueries) bench_typing(doc, column_order, typed, runs);
    return 0;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    bool with_python = true;
    bool typing_only = false;
    int runs = 7;
    int python_runs = 3;
    std::vector<std::uint64_t> sizes;
    std::vector<std::string> queries;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-python") {
            with_python = false;
        } else if (arg == "--typing-only") {
            typing_only = true;
        } else if (arg == "--rows" && i + 1 < argc) {
            sizes.push_back(std::strtoull(argv[++i], nullptr, 10));
            if (sizes.back() < 1) return usage();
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
    if (sizes.empty()) sizes = {100000, 1000000};

    std::printf(
        "target: under %.0f ms per query change at a million rows, at least %.0fx "
        "faster than Python at 100,000 rows; typing at a million rows: a longer query under "
        "%.0f ms, a fresh query under %.0f ms on a quiet machine\n",
        target_seconds * 1000, target_faster, target_keystroke * 1000, target_fresh * 1000);
    for (std::uint64_t rows : sizes)
        if (int rc = bench_rows(rows, queries, runs, python_runs, with_python, typing_only);
            rc != 0)
            return rc;
    std::printf(
        "\n(ms per query over all cells: median of %d runs after one warm-up run; one "
        "thread: processor time, median of %d)\n",
        runs, std::max(1, runs / 3));
    return 0;
}

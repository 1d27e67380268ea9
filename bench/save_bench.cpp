// save_bench: times saving a loaded product list as the save command does it (the
// file's bytes made chunk by chunk and streamed into a temporary file that is flushed and
// renamed over the target), the extra memory it takes, and compares with copying the same
// bytes with cp plus an fsync, and with pandas writing the same rows.
//
//   build/bench/save_bench [--rows N | --file PATH --encoding cp932|utf8] [--runs N]
//                          [--no-python]
//
// Without --file, the 100,000-row files (or --rows N) in CP932 and UTF-8 come from
// $MIRELDON_BENCH_DIR (default /tmp/mireldon-bench), generated on first use. Every save
// runs in a fresh child process that first loads the file through the load worker, so its
// memory figures are its own. The target is a file in a temporary folder, replaced by
// every run; after each save the saved file is copied with cp and the copy flushed with
// fsync, so both figures come from the same run and the same disk. Prints figures only.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bench_document.h"
#include "bench_util.h"
#include "csv_io/csv_writer.h"
#include "csv_io/file_replace.h"

namespace mireldon {
namespace {

constexpr std::string_view child_flag = "--child-save";

// In the child: load, then one save, then the same bytes made again into nothing, then one
// line "ok save_s make_s in_sink_s made_s first_s bytes dropped rss_before hwm peak_reset rows
// encoding" on stdout, or "error <text>". in_sink_s is the time the writing thread spent
// in write calls, made_s when the last byte had been handed on (the rest is the final
// flush and rename), first_s when the first chunk came; make_s is making the bytes with
// nothing written.
int child_save(const char* path, const char* target) {
    LoadResult loaded = load_document(path);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::printf("error load: %s\n", error->c_str());
        return 1;
    }
    const LoadedDocument& doc = std::get<LoadedDocument>(loaded);

    MemoryStatus before = read_memory_status();
    bool peak_reset = reset_peak_memory();
    if (peak_reset) before = read_memory_status();
    auto start = std::chrono::steady_clock::now();
    // As the save command does it.
    bool dropped = false;
    std::uint64_t bytes = 0;
    double in_sink = 0, made = 0, first = -1;
    auto produce = [&](const ByteSink& sink) -> std::optional<std::string> {
        auto counting = [&](std::string_view chunk) {
            if (first < 0) first = seconds_since(start);
            bytes += chunk.size();
            auto t = std::chrono::steady_clock::now();
            bool ok = sink(chunk);
            in_sink += seconds_since(t);
            return ok;
        };
        auto written = write_save_csv(doc.header, doc.rows, doc.encoding, doc.utf8_bom, counting);
        made = seconds_since(start);
        if (auto* error = std::get_if<std::string>(&written)) return *error;
        dropped = std::get<CsvWritten>(written).dropped;
        return std::nullopt;
    };
    std::optional<std::string> error = write_file_replacing(target, produce);
    double save_seconds = seconds_since(start);
    MemoryStatus after = read_memory_status();
    if (error) {
        std::printf("error write_file_replacing: %s\n", error->c_str());
        return 1;
    }
    auto make_start = std::chrono::steady_clock::now();
    write_save_csv(doc.header, doc.rows, doc.encoding, doc.utf8_bom,
                   [](std::string_view) { return true; });
    double make_seconds = seconds_since(make_start);
    std::printf("ok %.6f %.6f %.6f %.6f %.6f %llu %d %llu %llu %d %zu %s\n", save_seconds,
                make_seconds, in_sink, made, first, static_cast<unsigned long long>(bytes),
                dropped ? 1 : 0, static_cast<unsigned long long>(before.rss),
                static_cast<unsigned long long>(after.hwm), peak_reset ? 1 : 0, doc.rows.size(),
                standard_name(doc.encoding));
    std::fflush(stdout);
    std::_Exit(0);  // freeing the table proves nothing here
}

// cp of the saved file to a new one, then fsync of the copy: the same bytes written to the
// same disk by the system's own tool. nullopt when cp fails.
std::optional<double> time_cp_and_fsync(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    std::filesystem::remove(to);
    auto start = std::chrono::steady_clock::now();
    ChildOutput cp = run_child({"cp", from.string(), to.string()});
    if (cp.exit_code != 0) return std::nullopt;
    int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    int synced = ::fsync(fd);
    ::close(fd);
    double seconds = seconds_since(start);
    std::filesystem::remove(to);
    if (synced != 0) return std::nullopt;
    return seconds;
}

// The one-minute load average, to show how busy the machine was.
double load_average() {
    double avg[1] = {0};
    return getloadavg(avg, 1) == 1 ? avg[0] : -1;
}

struct SaveFigures {
    double save_seconds = 0;
    double make_seconds = 0;
    double in_sink_seconds = 0;
    double made_seconds = 0;
    double first_seconds = 0;
    std::uint64_t bytes = 0;
    bool dropped = false;
    std::uint64_t rss_before = 0;
    std::uint64_t hwm = 0;
    bool peak_reset = false;
    std::uint64_t rows = 0;
    std::string encoding;
    double seconds() const { return save_seconds; }
};

std::optional<SaveFigures> measure_save_in_child(const std::filesystem::path& path,
                                                 const std::filesystem::path& target) {
    ChildOutput r = run_child(
        {self_executable().string(), std::string(child_flag), path.string(), target.string()});
    auto words = split_words(r.out);
    if (r.exit_code != 0 || words.size() != 13 || words[0] != "ok") {
        std::printf("  save failed: %s\n", r.out.empty() ? "(no output)" : r.out.c_str());
        return std::nullopt;
    }
    SaveFigures f;
    f.save_seconds = std::strtod(words[1].c_str(), nullptr);
    f.make_seconds = std::strtod(words[2].c_str(), nullptr);
    f.in_sink_seconds = std::strtod(words[3].c_str(), nullptr);
    f.made_seconds = std::strtod(words[4].c_str(), nullptr);
    f.first_seconds = std::strtod(words[5].c_str(), nullptr);
    f.bytes = std::strtoull(words[6].c_str(), nullptr, 10);
    f.dropped = words[7] == "1";
    f.rss_before = std::strtoull(words[8].c_str(), nullptr, 10);
    f.hwm = std::strtoull(words[9].c_str(), nullptr, 10);
    f.peak_reset = words[10] == "1";
    f.rows = std::strtoull(words[11].c_str(), nullptr, 10);
    f.encoding = words[12];
    return f;
}

// pandas reads the file first; only to_csv is timed. count is the size it wrote.
std::optional<PythonTiming> time_pandas_write(const PythonRef& python,
                                              const std::filesystem::path& path,
                                              FileEncoding encoding,
                                              const std::filesystem::path& out) {
    if (!python.has_pandas) return std::nullopt;
    static constexpr std::string_view python_script = R"(
import csv, os, sys, time
import pandas
src, codec, out = sys.argv[1], sys.argv[2], sys.argv[3]
df = pandas.read_csv(src, dtype=str, encoding=codec, keep_default_na=False)
t = time.perf_counter()
df.to_csv(out, quoting=csv.QUOTE_ALL, encoding=codec, index=False)
print(time.perf_counter() - t)
print(os.path.getsize(out))
)";
    auto t = run_python_timed(python, python_script,
                              {path.string(), python_codec(encoding), out.string()});
    std::filesystem::remove(out);
    return t;
}

// For the 100,000-row lists.
struct Targets {
    double seconds;
    std::optional<double> faster_than_pandas;
};

Targets targets_for(FileEncoding encoding) {
    if (encoding == FileEncoding::ShiftJis) return {1.0, 5.0};
    return {0.6, std::nullopt};
}

double extent(const std::vector<double>& v, bool largest) {
    return largest ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end());
}

void bench_file(const std::filesystem::path& path, std::optional<std::uint64_t> rows,
                FileEncoding encoding, int runs, const PythonRef* python,
                const std::filesystem::path& dir) {
    std::uint64_t size = std::filesystem::file_size(path);
    double mb = megabytes(size);
    Targets goal = targets_for(encoding);
    std::printf("\n%s\n  %s, %.1f MB\n", path.filename().c_str(), encoding_arg(encoding), mb);

    // Every run replaces an existing file, as saving over the opened file does.
    std::filesystem::path target = dir / (std::string("saved_") + encoding_arg(encoding) + ".csv");
    std::filesystem::path copy = dir / "cp_copy.csv";
    std::ofstream(target).put('\n');

    std::vector<double> totals, extras, copies, ratios, makes, sinks, waits, tails, loads, firsts;
    std::optional<SaveFigures> last;
    for (int i = 0; i < runs; ++i) {
        auto f = measure_save_in_child(path, target);
        if (!f) return;
        loads.push_back(load_average());
        totals.push_back(f->seconds());
        makes.push_back(f->make_seconds);
        sinks.push_back(f->in_sink_seconds);
        firsts.push_back(f->first_seconds);
        waits.push_back(std::max(0.0, f->made_seconds - f->in_sink_seconds - f->first_seconds));
        tails.push_back(std::max(0.0, f->save_seconds - f->made_seconds));
        extras.push_back(static_cast<double>(f->hwm > f->rss_before ? f->hwm - f->rss_before : 0));
        if (auto c = time_cp_and_fsync(target, copy)) {
            copies.push_back(*c);
            ratios.push_back(f->seconds() / *c);
        }
        last = f;
    }
    double t = median(totals);
    double written_mb = megabytes(last->bytes);
    std::printf("  %-30s %8.3f s   %.0f MB/s   (median of %d, %.3f..%.3f s)",
                "save (streamed, fsync, rename)", t, written_mb / t, runs, extent(totals, false),
                extent(totals, true));
    if (rows == 100000u) std::printf("   target < %.1f s", goal.seconds);
    std::printf("\n");
    std::printf("  %-30s", "  runs in order");
    for (double x : totals) std::printf(" %.3f", x);
    std::printf(" s\n");
    if (!copies.empty()) {
        std::printf("  %-30s %8.3f s   (median of %zu, %.3f..%.3f s)\n", "cp + fsync, same bytes",
                    median(copies), copies.size(), extent(copies, false), extent(copies, true));
        std::printf("  %-30s", "  runs in order");
        for (double x : copies) std::printf(" %.3f", x);
        std::printf(" s\n");
        std::printf("  %-30s %8.2f x   (median of the runs; %.2f..%.2f)   target <= 1.3 x\n",
                    "save / (cp + fsync)", median(ratios), extent(ratios, false),
                    extent(ratios, true));
    } else {
        std::printf("  %-30s failed\n", "cp + fsync");
    }
    // Where the save's time goes: the writing thread in write calls, the writing thread
    // waiting for made bytes, and the final flush and rename; and the making alone.
    std::printf("  %-30s %8.3f s   writing thread in write calls\n", "  of which (medians)",
                median(sinks));
    std::printf("  %-30s %8.3f s   before the first bytes came\n", "", median(firsts));
    std::printf("  %-30s %8.3f s   writing thread waiting for made bytes after that\n", "",
                median(waits));
    std::printf("  %-30s %8.3f s   final flush and rename\n", "", median(tails));
    std::printf("  %-30s %8.3f s   %.0f MB/s   (median; nothing written)\n",
                "making the bytes alone", median(makes), written_mb / median(makes));
    std::printf("  %-30s", "load average after each run");
    for (double x : loads) std::printf(" %.1f", x);
    std::printf("   (%u cores)\n", std::thread::hardware_concurrency());
    std::printf("  %-30s %8.1f MB   %llu rows, %s%s\n", "written", written_mb,
                static_cast<unsigned long long>(last->rows), last->encoding.c_str(),
                last->dropped ? ", some characters dropped" : "");
    if (rows && last->rows != *rows)
        std::printf("  WARNING: expected %llu rows\n", static_cast<unsigned long long>(*rows));
    if (last->encoding != standard_name(encoding))
        std::printf("  WARNING: loaded as %s\n", last->encoding.c_str());
    std::printf(
        "  %-30s %8.1f MB   (largest of the runs; median %.1f MB; %.0f MB loaded before)"
        "   target < 64 MB\n",
        "extra resident during save", megabytes(static_cast<std::uint64_t>(extent(extras, true))),
        megabytes(static_cast<std::uint64_t>(median(extras))), megabytes(last->rss_before));
    if (!last->peak_reset)
        std::printf("  WARNING: the peak could not be reset; the figure includes the load\n");

    if (!python) return;
    auto pandas = time_pandas_write(*python, path, encoding, dir / "pandas_out.csv");
    if (!pandas) {
        std::printf("  %-30s not available\n", "pandas to_csv");
        return;
    }
    std::printf("  %-30s %8.2f s   ours is %.1fx faster", "pandas to_csv", pandas->seconds,
                pandas->seconds / t);
    if (goal.faster_than_pandas) std::printf("   target >= %.0fx", *goal.faster_than_pandas);
    if (pandas->count) std::printf("   (it wrote %.1f MB)", megabytes(*pandas->count));
    std::printf("\n");
    // to_csv leaves its bytes in the page cache; the save also waits for the disk.
}

int usage() {
    std::fprintf(stderr,
                 "usage: save_bench [--rows N | --file PATH --encoding cp932|utf8] [--runs N]"
                 " [--no-python]\n");
    return 2;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    if (argc == 4 && argv[1] == child_flag) return child_save(argv[2], argv[3]);

    std::optional<std::filesystem::path> file;
    std::optional<FileEncoding> file_encoding;
    BenchArgs args;
    const bool parsed = parse_bench_args(argc, argv, args, [&](std::string_view word, int& i) {
        if (i + 1 >= argc) return false;
        if (word == "--file") {
            file = argv[++i];
            return true;
        }
        if (word != "--encoding") return false;
        const std::string_view e = argv[++i];
        if (e != "cp932" && e != "utf8") return false;
        file_encoding = e == "cp932" ? FileEncoding::ShiftJis : FileEncoding::Utf8;
        return true;
    });
    if (!parsed) return usage();
    const int runs = args.runs;
    const std::uint64_t rows = args.rows;

    std::printf(
        "save_bench: MB = 10^6 bytes; MB/s of the bytes written; extra memory is VmHWM\n"
        "during the save minus VmRSS before it\n");
    std::optional<PythonRef> python;
    if (args.with_python) python = python_for_reference();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("mireldon-save-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const PythonRef* py = python ? &*python : nullptr;
    if (file.has_value() != file_encoding.has_value()) return usage();
    if (file) {
        bench_file(*file, std::nullopt, *file_encoding, runs, py, dir);
    } else {
        for (FileEncoding e : {FileEncoding::ShiftJis, FileEncoding::Utf8})
            bench_file(cached_product_list(rows, e), rows, e, runs, py, dir);
    }
    std::filesystem::remove_all(dir);
    return 0;
}

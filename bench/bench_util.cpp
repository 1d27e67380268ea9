/*
 * Gathers the helpers the benchmarks share: a folder of generated product lists reused between
 * runs, memory figures read from /proc/self/status, a child-process runner built on posix_spawnp
 * with a pipe on the child's standard output, and the Python reference timings. find_python probes
 * interpreters through run_child. run_python_timed runs a script and reads the first two words it
 * prints, through split_words, as seconds and a count. The two timing functions only supply their
 * script and arguments.
 */
#include "bench_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "product_list_gen.h"

// The current environment, passed unchanged to each child.
extern char** environ;

namespace mireldon {

std::filesystem::path bench_data_dir() {
    const char* env = std::getenv("MIRELDON_BENCH_DIR");
    // An unset or empty variable falls back to the default folder; create_directories does nothing
    // when the folder exists and throws when it cannot be made.
    std::filesystem::path dir = env && *env ? env : "/tmp/mireldon-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

const char* encoding_arg(FileEncoding encoding) {
    return encoding == FileEncoding::ShiftJis ? "cp932" : "utf8";
}

const char* python_codec(FileEncoding encoding) {
    return encoding == FileEncoding::ShiftJis ? "cp932" : "utf-8";
}

std::filesystem::path cached_product_list(std::uint64_t rows, FileEncoding encoding,
                                          std::uint64_t seed) {
    // Every parameter goes into the name, so 100000 rows in Shift_JIS with seed 1 gives
    // "product_list_v<version>_100000_cp932_seed1.csv", and a change to any parameter generates a
    // new file.
    std::string name = "product_list_v" + std::to_string(product_list_version) + "_" +
                       std::to_string(rows) + "_" + encoding_arg(encoding) + "_seed" +
                       std::to_string(seed) + ".csv";
    std::filesystem::path path = bench_data_dir() / name;
    // An existing file of that name is returned as is, without checking its contents.
    if (std::filesystem::exists(path)) return path;
    std::fflush(stdout);  // keep the note in order with what was printed before
    std::fprintf(stderr, "generating %s ...\n", path.c_str());
    auto start = std::chrono::steady_clock::now();
    std::uint64_t bytes = write_product_list_file(path, {rows, encoding, seed});
    std::fprintf(stderr, "  %.1f MB in %.1f s\n", megabytes(bytes), seconds_since(start));
    return path;
}

MemoryStatus read_memory_status() {
    MemoryStatus m;
    std::ifstream in("/proc/self/status");
    std::string line;
    // Takes the first run of digits and scales KiB to bytes, so "VmHWM:  1234 kB" gives 1263616; a
    // line without digits gives 0.
    auto kib = [](const std::string& l) {
        std::uint64_t v = 0;
        std::size_t at = l.find_first_of("0123456789");
        if (at != std::string::npos) std::from_chars(l.data() + at, l.data() + l.size(), v);
        return v * 1024;
    };
    // A field missing from the file stays 0.
    while (std::getline(in, line)) {
        if (line.starts_with("VmRSS:")) m.rss = kib(line);
        if (line.starts_with("VmHWM:")) m.hwm = kib(line);
    }
    return m;
}

ChildOutput run_child(const std::vector<std::string>& argv, bool discard_stderr) {
    ChildOutput result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, and both original pipe
    // descriptors are then closed there, so the duplicated stdout is the child's only writer.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (discard_stderr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0], so `argv` must not be empty.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading; while this process still held a writer, read
    // would never see end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return result;
    }
    char buf[4096];
    // Reads until end of file or an error other than EINTR; the whole output is drained before
    // waiting, so a child that fills the pipe cannot stall against waitpid.
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            result.out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // Retries while a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit sets the code.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

std::filesystem::path self_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // Each pass skips separators, then takes the run up to the next separator: " a\tbc\n" gives
    // "a" and "bc", and text made only of separators gives no words.
    while (i < text.size()) {
        std::size_t start = text.find_first_not_of(" \t\r\n", i);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        words.emplace_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    // Takes the vector by value, so sorting leaves the caller's order alone; {3, 1, 2, 4} sorts to
    // 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

bool python_imports(const std::string& interpreter, const char* module) {
    // Exit code 0 means the import succeeded; stderr is discarded so that a failed import prints
    // no traceback.
    ChildOutput r = run_child({interpreter, "-c", std::string("import ") + module}, true);
    return r.exit_code == 0;
}

std::string python_version(const std::string& interpreter) {
    ChildOutput r =
        run_child({interpreter, "-c", "import sys; print(sys.version.split()[0])"}, true);
    // A failure gives an empty version, which the callers take to mean that no interpreter runs.
    if (r.exit_code != 0) return {};
    auto words = split_words(r.out);
    return words.empty() ? std::string() : words[0];
}

}  // namespace

PythonRef find_python() {
    PythonRef ref;
    const char* env = std::getenv("MIRELDON_PYTHON");
    std::vector<std::string> candidates;
    // A set variable is the only candidate, with no fallback.
    if (env && *env) {
        candidates = {env};
    } else {
        candidates = {"python3", "/usr/bin/python3"};
    }
    for (const std::string& c : candidates) {
        if (python_imports(c, "pandas")) {
            ref.interpreter = c;
            ref.has_pandas = true;
            break;
        }
    }
    // When no candidate has pandas, the first candidate is kept even though it may not run; the
    // version probe then shows whether it does.
    if (ref.interpreter.empty()) ref.interpreter = candidates.front();
    ref.version = python_version(ref.interpreter);
    return ref;
}

std::optional<PythonTiming> run_python_timed(const PythonRef& python, std::string_view script,
                                             const std::vector<std::string>& args) {
    // No process is started when find_python found nothing runnable.
    if (python.version.empty()) return std::nullopt;
    std::vector<std::string> argv = {python.interpreter, "-c", std::string(script)};
    // Words after the script become its sys.argv[1:].
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOutput r = run_child(argv);
    if (r.exit_code != 0) return std::nullopt;
    auto words = split_words(r.out);
    if (words.empty()) return std::nullopt;
    PythonTiming t;
    // strtod gives 0 for a first word that is not a number; the count is set only when a second
    // word exists.
    t.seconds = std::strtod(words[0].c_str(), nullptr);
    if (words.size() > 1) t.count = std::strtoull(words[1].c_str(), nullptr, 10);
    return t;
}

std::optional<PythonTiming> time_python_csv_read(const PythonRef& python,
                                                 const std::filesystem::path& path,
                                                 FileEncoding encoding) {
    static constexpr std::string_view python_script = R"(
import csv, sys, time
t = time.perf_counter()
with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:
    rows = list(csv.reader(f))
print(time.perf_counter() - t)
print(len(rows))
)";
    // The path becomes sys.argv[1] and the codec sys.argv[2], the order both scripts read.
    return run_python_timed(python, python_script, {path.string(), python_codec(encoding)});
}

std::optional<PythonTiming> time_pandas_read(const PythonRef& python,
                                             const std::filesystem::path& path,
                                             FileEncoding encoding) {
    // Without pandas the script would only fail, so no process is started.
    if (!python.has_pandas) return std::nullopt;
    static constexpr std::string_view python_script = R"(
import sys, time
import pandas
t = time.perf_counter()
df = pandas.read_csv(sys.argv[1], dtype=str, encoding=sys.argv[2], keep_default_na=False)
print(time.perf_counter() - t)
print(len(df))
)";
    return run_python_timed(python, python_script, {path.string(), python_codec(encoding)});
}

std::optional<PythonRef> python_for_reference() {
    PythonRef python = find_python();
    if (python.version.empty()) {
        std::printf("python: not found, reference timings skipped\n");
        return std::nullopt;
    }
    std::printf("python: %s %s, pandas %s\n", python.interpreter.c_str(), python.version.c_str(),
                python.has_pandas ? "yes" : "not installed");
    return python;
}

bool parse_bench_args(int argc, char** argv, BenchArgs& args, const OtherOption& other) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // A flag that takes a value matches only when another word follows it; "--rows" as the
        // last word goes to `other` or fails.
        const bool has_value = i + 1 < argc;
        if (word == "--rows" && has_value) {
            // strtoull gives 0 for text that is not a number, which the check below then rejects.
            args.rows = std::strtoull(argv[++i], nullptr, 10);
            if (args.rows < 1) return false;
        } else if (word == "--runs" && has_value) {
            args.runs = std::atoi(argv[++i]);
            if (args.runs < 1) return false;
        } else if (word == "--no-python" && args.python_option) {
            args.with_python = false;
        } else if (!other || !other(word, i)) {
            return false;
        }
    }
    return true;
}

}  // namespace mireldon

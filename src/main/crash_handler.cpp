#include "main/crash_handler.h"

#include <backtrace.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "model/lossy_text.h"
#include "platform/platform.h"

// The runtime's C++ support functions used here. Its header is left out because it
// declares __cxa_throw in a form that the definition at the end cannot match.
extern "C" char* __cxa_demangle(const char* name, char* out, std::size_t* length, int* status);
extern "C" std::type_info* __cxa_current_exception_type();

namespace mireldon {

namespace {

std::terminate_handler previous_hook = nullptr;

// The stack of a recent throw on this thread, keyed by the thrown object.
struct ThrowRecord {
    const void* object = nullptr;
    int depth = 0;
    void* pcs[64];
};
constexpr unsigned kept_throws = 8;  // a few, for throws made while handling another
thread_local ThrowRecord recent_throws[kept_throws];
thread_local unsigned throw_count = 0;

void record_throw(const void* object) {
    ThrowRecord& r = recent_throws[throw_count++ % kept_throws];
    r.object = object;
    r.depth = ::backtrace(r.pcs, 64);
}

const ThrowRecord* find_throw(const void* object) {
    unsigned n = throw_count < kept_throws ? throw_count : kept_throws;
    for (unsigned i = 1; i <= n; ++i) {
        const ThrowRecord& r = recent_throws[(throw_count - i) % kept_throws];
        if (r.object == object) return &r;
    }
    return nullptr;
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
}

std::string demangle(const char* name) {
    int status = 0;
    char* plain = __cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    if (auto clone = out.find(" [clone "); clone != std::string::npos) out.erase(clone);
    return out;
}

// One source frame; an address can give several when calls were inlined.
struct SourceFrame {
    std::uintptr_t pc = 0;
    std::string file;  // relative to the source folder when it lies inside it
    int line = 0;
    std::string function;
};

backtrace_state* symbol_state() {
    static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return state;
}

std::string source_relative(const char* file) {
    std::string_view f(file);
    std::string_view top = MIRELDON_SOURCE_DIR "/";
    if (f.substr(0, top.size()) == top) f.remove_prefix(top.size());
    return std::string(f);
}

std::vector<SourceFrame> symbolize(void* const* pcs, int depth) {
    std::vector<SourceFrame> out;
    for (int i = 0; i < depth; ++i) {
        // A return address points after its call; the call's own line is one byte back.
        auto pc = reinterpret_cast<std::uintptr_t>(pcs[i]) - (i > 0 ? 1 : 0);
        std::size_t before = out.size();
        backtrace_pcinfo(
            symbol_state(), pc,
            [](void* data, std::uintptr_t at, const char* file, int line, const char* fn) {
                if (file || fn)
                    static_cast<std::vector<SourceFrame>*>(data)->push_back(
                        {at, file ? source_relative(file) : std::string(), line,
                         fn ? demangle(fn) : std::string()});
                return 0;
            },
            [](void*, const char*, int) {}, &out);
        if (out.size() == before) out.push_back({pc, {}, 0, {}});
        // The debug information names functions without their namespaces; the
        // symbol table has the full name of the function the address lies in.
        std::string symbol;
        backtrace_syminfo(
            symbol_state(), pc,
            [](void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
                if (name) *static_cast<std::string*>(data) = demangle(name);
            },
            [](void*, const char*, int) {}, &symbol);
        if (symbol.empty()) {
            Dl_info info;
            if (::dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_sname)
                symbol = demangle(info.dli_sname);
        }
        if (!symbol.empty()) out.back().function = std::move(symbol);
    }
    return out;
}

// The program's own code, leaving out this handler and the invariant helper
// (whose message already names its caller's place).
bool own_frame(const SourceFrame& f) {
    bool ours = f.file.starts_with("src/") || f.file.starts_with("tests/");
    return ours && f.file != "src/main/crash_handler.cpp" &&
           !f.function.starts_with("mireldon::invariant_failure");
}

std::string format_frames(const std::vector<SourceFrame>& frames) {
    std::string out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const SourceFrame& f = frames[i];
        char head[48];
        std::snprintf(head, sizeof head, "%4zu: 0x%zx ", i, static_cast<std::size_t>(f.pc));
        out += head;
        out += f.function.empty() ? "??" : f.function;
        if (!f.file.empty()) out += " at " + f.file + ":" + std::to_string(f.line);
        if (i + 1 < frames.size()) out += '\n';
    }
    return out;
}

// The current thread's stack, one frame a line, with source places where known.
std::string capture_backtrace() {
    void* pcs[64];
    int depth = ::backtrace(pcs, 64);
    return format_frames(symbolize(pcs, depth));
}

// Where a failure was thrown and what it says: the innermost frame of the program's
// own code at the throw, and the stack as it was there.
struct FailureReport {
    std::string description;
    std::string backtrace;
};

// Every exception the program throws records its stack on its thread, so that one
// caught far from its throw can still be placed.
FailureReport describe_failure(std::exception_ptr failure) {
    const void* object = nullptr;
    std::string what;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        object = dynamic_cast<const void*>(&e);  // the thrown object itself
        what = demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = __cxa_current_exception_type();
        what = "exception of type " + (type ? demangle(type->name()) : std::string("unknown"));
        if (throw_count > 0) object = recent_throws[(throw_count - 1) % kept_throws].object;
    }
    const ThrowRecord* thrown = find_throw(object);
    if (!thrown) return {what, capture_backtrace()};
    std::vector<SourceFrame> frames = symbolize(thrown->pcs, thrown->depth);
    std::string place;
    for (const SourceFrame& f : frames) {
        if (!own_frame(f)) continue;
        place = f.file + ":" + std::to_string(f.line) + " in " + f.function + ": ";
        break;
    }
    return {place + what, format_frames(frames)};
}

// Writes the log entry and shows the crash box (blocking the failing thread).
void crash_handler(const FailureReport& failure) {
    std::filesystem::path log = crash_log_path(executable_path());
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    append_crash_log(log, crash_log_entry(seconds, failure.description, failure.backtrace));
    platform::message_box("予期しないエラー", crash_box_text(failure.description, log),
                          platform::BoxLevel::Error, platform::BoxButtons::Ok);
}

void on_terminate() {
    std::exception_ptr failure = std::current_exception();
    FailureReport report = failure ? describe_failure(failure)
                                   : FailureReport{"terminate called without an active exception",
                                                   capture_backtrace()};
    crash_handler(report);
    if (previous_hook) previous_hook();
    std::abort();
}

}  // namespace

std::string crash_log_entry(std::int64_t unix_seconds, std::string_view description,
                            std::string_view backtrace) {
    std::string entry =
        "--- PANIC ts=" + std::to_string(unix_seconds < 0 ? 0 : unix_seconds) + " ---\n";
    entry += description;
    entry += "\nbacktrace:\n";
    entry += backtrace;
    entry += "\n\n";
    return entry;
}

std::filesystem::path crash_log_path(const std::optional<std::filesystem::path>& executable) {
    const std::filesystem::path name = "korvane-panic.log";
    if (!executable || !executable->has_parent_path()) return name;
    return executable->parent_path() / name;
}

std::string crash_box_text(std::string_view description, const std::filesystem::path& log) {
    return std::string(description) + "\n\nログを書き出しました：" + display_path(log);
}

void append_crash_log(const std::filesystem::path& log, std::string_view entry) {
    int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void install_crash_handler() {
    void* warm[1];
    ::backtrace(warm, 1);  // loads the unwinder now, not inside the first throw
    symbol_state();
    previous_hook = std::set_terminate(on_terminate);
}

void report_thread_failure(std::exception_ptr failure) {
    FailureReport report = describe_failure(failure);
    crash_handler(report);
    std::fprintf(stderr, "thread failed: %s\n", report.description.c_str());
}

}  // namespace mireldon

// Every throw of the process passes here first (the runtime's own throws too, since
// this definition takes precedence over the runtime library's), so the stack of the
// throw site is kept on its thread before the unwinding takes it away.
extern "C" __attribute__((__noreturn__)) void __cxa_throw(void* object, void* type,
                                                          void (*destroy)(void*)) {
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const Throw real = reinterpret_cast<Throw>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    mireldon::record_throw(object);
    real(object, type, destroy);
    __builtin_unreachable();
}

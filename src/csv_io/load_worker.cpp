#include "csv_io/load_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "csv_io/encoding.h"
#include "csv_io/text_decode.h"

namespace mireldon {

namespace {

constexpr std::size_t read_chunk = 65536;

// The progress bar's steps: the start, the reading (which fills read_share of the bar
// after the start), the text decoded, the records parsed, the end.
constexpr float progress_start = 0.05f;
constexpr float progress_read_share = 0.7f;
constexpr float progress_decoded = 0.82f;
constexpr float progress_parsed = 0.95f;
constexpr float progress_end = 1.0f;

// The system's own wording, as the user would see it from any other program.
std::string os_error_text(int err) {
    return std::generic_category().message(err) + " (os error " + std::to_string(err) + ")";
}

void send_progress(LoadSender& tx, float fraction) {
    (void)tx.send(LoadMessage::make_progress(fraction));
}

void send_done(LoadSender& tx, LoadResult result) {
    (void)tx.send(LoadMessage::make_done(std::move(result)));
}

// In 32-bit floats, so the values are the same on every machine.
float read_progress(std::uint64_t read, std::uint64_t size) {
    float done = static_cast<float>(read) / static_cast<float>(size);
    return std::min(done * progress_read_share, progress_read_share) + progress_start;
}

class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

constexpr const char* not_regular_text = "通常のファイルではないため読み込めません";
constexpr const char* changed_while_read_text = "読み込み中にファイルが変更されました";

bool same_file_state(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The threads of a load of `size` bytes: one for a small file.
Parallelism parallelism_for(std::uint64_t size, const LoadOptions& options) {
    Parallelism p;
    p.threads = options.threads > 0 ? options.threads : machine_threads();
    if (size < options.parallel_from) p.threads = 1;
    p.chunk = options.chunk;
    return p;
}

// Reads [0, size) of `fd` into `out` by ranges on `parallel.threads` threads, each
// range in 64 KiB reads straight into its place, so the first touch of the fresh
// memory is spread over the threads too. This thread sends the progress values a
// reading in one pass sends, in order, as the bytes arrive.
std::optional<std::string> read_in_ranges(LoadSender& tx, int fd, std::uint64_t size,
                                          BigBuffer& out, const LoadOptions& options,
                                          const Parallelism& parallel) {
    constexpr std::size_t range_bytes = std::size_t{16} << 20;
    const std::size_t chunked = chunk_or(parallel, range_bytes);
    const std::size_t range = (chunked + read_chunk - 1) / read_chunk * read_chunk;
    const std::size_t ranges = static_cast<std::size_t>((size + range - 1) / range);
    out.resize(static_cast<std::size_t>(size));
    char* const base = out.data();

    std::atomic<std::uint64_t> done{0};
    std::atomic<std::size_t> next{0};
    // The earliest failure wins, as in a reading from the start: a range that
    // starts past a failure found already is not read.
    std::mutex failure_mutex;
    std::uint64_t failure_at = UINT64_MAX;
    std::string failure;
    std::atomic<std::uint64_t> first_failure{UINT64_MAX};
    auto fail = [&](std::uint64_t at, std::string text) {
        std::lock_guard lock(failure_mutex);
        if (at < failure_at) {
            failure_at = at;
            failure = std::move(text);
            first_failure.store(at, std::memory_order_relaxed);
        }
    };
    auto read_ranges = [&] {
        for (std::size_t r; (r = next.fetch_add(1, std::memory_order_relaxed)) < ranges;) {
            std::uint64_t at = std::uint64_t{r} * range;
            const std::uint64_t to = std::min<std::uint64_t>(size, at + range);
            if (at >= first_failure.load(std::memory_order_relaxed)) continue;
            while (at < to) {
                const auto want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(read_chunk, to - at));
                ssize_t n;
                do {
                    n = ::pread(fd, base + at, want, static_cast<off_t>(at));
                } while (n < 0 && errno == EINTR);
                if (n <= 0) {
                    // A read that ends early: the file was cut meanwhile.
                    fail(at, n < 0 ? os_error_text(errno) : std::string(changed_while_read_text));
                    break;
                }
                at += static_cast<std::uint64_t>(n);
                done.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            }
        }
    };

    std::vector<std::thread> readers;
    try {
        for (unsigned t = 0; t < parallel.threads; ++t) readers.emplace_back(read_ranges);
    } catch (const std::system_error&) {
        // Fewer threads than asked: those started do the work.
    }
    if (readers.empty()) read_ranges();

    std::uint64_t sent = 0;  // the bytes that the values sent so far stand for
    auto send_up_to = [&](std::uint64_t arrived) {
        while (sent < size && arrived >= std::min<std::uint64_t>(size, sent + read_chunk)) {
            sent = std::min<std::uint64_t>(size, sent + read_chunk);
            send_progress(tx, read_progress(sent, size));
            if (options.after_read) options.after_read(sent);
        }
    };
    for (;;) {
        const std::uint64_t arrived = done.load(std::memory_order_relaxed);
        send_up_to(arrived);
        if (arrived >= size || first_failure.load(std::memory_order_relaxed) != UINT64_MAX) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : readers) t.join();
    send_up_to(done.load(std::memory_order_relaxed));
    if (failure_at != UINT64_MAX) return failure;

    // One read past the size must find the end, or the file grew.
    ssize_t n;
    do {
        n = ::pread(fd, base + size, 16, static_cast<off_t>(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return os_error_text(errno);
    if (n > 0) return std::string(changed_while_read_text);
    return std::nullopt;
}

// Reads `fd` to its end in 64 KiB reads into `out` (reserved for `size` bytes and
// 16 more), sending a progress value per read.
std::optional<std::string> read_in_one_pass(LoadSender& tx, int fd, std::uint64_t size,
                                            BigBuffer& out, const LoadOptions& options) {
    for (;;) {
        const std::size_t room = std::min(read_chunk, out.capacity() - out.size());
        ssize_t n;
        do {
            n = ::read(fd, out.data() + out.size(), room);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return os_error_text(errno);
        if (n == 0) return std::nullopt;
        out.resize(out.size() + static_cast<std::size_t>(n));
        if (size > 0) send_progress(tx, read_progress(out.size(), size));
        if (options.after_read) options.after_read(out.size());
        // A read past the size: the file grew.
        if (out.size() > size) return std::string(changed_while_read_text);
    }
}

// Reads the whole file into `out`, sending a progress value per chunk.
// Returns the error text on failure.
std::optional<std::string> read_file(LoadSender& tx, const std::filesystem::path& path,
                                     BigBuffer& out, const LoadOptions& options,
                                     Parallelism& parallel) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return os_error_text(errno);
    if (S_ISDIR(st.st_mode)) return os_error_text(EISDIR);
    // A FIFO would block in open and a device may never end: only regular files
    // are read, and they are never opened otherwise.
    if (!S_ISREG(st.st_mode)) return std::string(not_regular_text);

    // Non-blocking, in case the name was replaced by a FIFO since the test above.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) return os_error_text(errno);
    struct stat start {};
    if (::fstat(file.get(), &start) != 0) return os_error_text(errno);
    if (S_ISDIR(start.st_mode)) return os_error_text(EISDIR);
    if (!S_ISREG(start.st_mode)) return std::string(not_regular_text);
    const auto size = static_cast<std::uint64_t>(start.st_size > 0 ? start.st_size : 0);

    // Sized once for the whole file, so the bytes never move; the 16 spare
    // bytes let the final read find the end.
    out.reserve(static_cast<std::size_t>(size) + 16);
    parallel = parallelism_for(size, options);
    auto error = parallel.threads > 1 ? read_in_ranges(tx, file.get(), size, out, options, parallel)
                                      : read_in_one_pass(tx, file.get(), size, out, options);
    if (error) return error;
    // Another program may have truncated or rewritten the file meanwhile: a
    // half-read table must not pass for the file.
    struct stat end {};
    if (::fstat(file.get(), &end) != 0) return os_error_text(errno);
    if (out.size() != size || !same_file_state(start, end))
        return std::string(changed_while_read_text);
    return std::nullopt;
}

// The decoded text as writable bytes: inside the decoder's own buffer, or
// inside the input when the text is a view of it.
std::span<char> writable(std::string_view text, BigBuffer& holder) {
    if (text.empty()) return {};
    return {holder.data() + (text.data() - holder.data()), text.size()};
}

}  // namespace

void load_from_bytes(LoadSender& tx, std::filesystem::path path, BigBuffer bytes,
                     std::size_t max_record_bytes, const Parallelism& parallel) {
    try {
        // Shared from the start: when the text is a view of the bytes, the rows keep them.
        auto input = std::make_shared<BigBuffer>(std::move(bytes));
        const bool utf8_bom = input->view().starts_with("\xEF\xBB\xBF");
        constexpr FileEncoding candidates[] = {FileEncoding::Utf8, FileEncoding::ShiftJis};
        std::string last_failure;
        for (std::size_t i = 0; i < std::size(candidates); ++i) {
            const FileEncoding candidate = candidates[i];
            const bool last = i + 1 == std::size(candidates);
            // The last trial may free the input as it decodes: nothing needs it after.
            std::optional<DecodedText> decoded =
                decode_as(input->view(), candidate, last ? input.get() : nullptr, parallel);
            if (!decoded) {
                last_failure = std::string(standard_name(candidate)) + " のデコードに失敗しました";
                continue;
            }
            send_progress(tx, progress_decoded);

            std::shared_ptr<BigBuffer> holder;
            std::span<char> text;
            if (decoded->owned.data() != nullptr) {
                const std::ptrdiff_t at = decoded->text.data() - decoded->owned.data();
                holder = std::make_shared<BigBuffer>(std::move(decoded->owned));
                text = {holder->data() + at, decoded->text.size()};
            } else {
                holder = input;
                text = writable(decoded->text, *input);
            }
            CsvReadResult read = read_csv_in_place(text, holder, max_record_bytes, parallel);
            if (auto* error = std::get_if<CsvReadError>(&read)) {
                // The reader changed nothing, so the next trial sees the file's bytes.
                last_failure = "CSV解析失敗: " + error->text;
                continue;
            }
            CsvTable& table = std::get<CsvTable>(read);
            if (!table.has_records) {
                if (last_failure.empty()) {
                    send_done(tx, std::string("CSVが空です"));
                    return;
                }
                continue;
            }
            // The decoder's own copy holds the text now: let the file's bytes go.
            if (holder != input) input.reset();
            send_progress(tx, progress_parsed);
            LoadedDocument doc;
            doc.path = std::move(path);
            doc.header = std::move(table.header);
            doc.rows = std::move(table.rows);
            doc.encoding = candidate;
            doc.utf8_bom = utf8_bom && candidate == FileEncoding::Utf8;
            send_progress(tx, progress_end);
            send_done(tx, std::move(doc));
            return;
        }
        send_done(tx, std::move(last_failure));
    } catch (const std::bad_alloc&) {
        send_done(tx, os_error_text(ENOMEM));
    }
}

void load_worker(LoadSender tx, std::filesystem::path path) {
    load_worker_with(std::move(tx), std::move(path), LoadOptions{});
}

void load_worker_with(LoadSender tx, std::filesystem::path path, const LoadOptions& options) {
    send_progress(tx, progress_start);
    BigBuffer bytes;
    Parallelism parallel;
    try {
        if (auto error = read_file(tx, path, bytes, options, parallel)) {
            send_done(tx, std::move(*error));
            return;
        }
    } catch (const std::bad_alloc&) {
        // A file too large to hold in memory.
        send_done(tx, os_error_text(ENOMEM));
        return;
    }
    load_from_bytes(tx, std::move(path), std::move(bytes), options.max_record_bytes, parallel);
}

}  // namespace mireldon

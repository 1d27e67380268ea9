#include "csv_io/load_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "csv_io/encoding.h"
#include "csv_io/text_decode.h"

namespace mireldon {

namespace {

constexpr std::size_t kChunk = 65536;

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
    return std::min(done * 0.7f, 0.7f) + 0.05f;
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

// Reads the whole file into `out`, sending a progress value per chunk.
// Returns the error text on failure.
std::optional<std::string> read_file(LoadSender& tx, const std::filesystem::path& path,
                                     BigBuffer& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return os_error_text(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);

    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return os_error_text(errno);

    // Sized once for the whole file, so the bytes never move; the 16 spare
    // bytes let the final read find the end without growing the buffer.
    out.reserve(static_cast<std::size_t>(size) + 16);
    std::unique_ptr<char[]> spill;  // for reads past the reservation (the file grew)
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n;
        const bool direct = out.capacity() - out.size() >= kChunk;
        char* into = nullptr;
        if (direct) {
            into = out.data() + out.size();
        } else {
            if (!spill) spill = std::make_unique<char[]>(kChunk);
            into = spill.get();
        }
        do {
            n = ::read(file.get(), into, kChunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return os_error_text(errno);
        if (n == 0) break;
        const auto got = static_cast<std::size_t>(n);
        if (direct) {
            out.resize(out.size() + got);
        } else {
            out.append(into, got);
        }
        total += got;
        if (size > 0) send_progress(tx, read_progress(total, size));
    }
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
                     std::size_t max_record_bytes) {
    try {
        // Shared from the start: when the text is a view of the bytes, the rows keep them.
        auto input = std::make_shared<BigBuffer>(std::move(bytes));
        const bool utf8_bom = input->view().starts_with("\xEF\xBB\xBF");
        constexpr FileEncoding kCandidates[] = {FileEncoding::Utf8, FileEncoding::ShiftJis};
        std::string last_failure;
        for (std::size_t i = 0; i < std::size(kCandidates); ++i) {
            const FileEncoding candidate = kCandidates[i];
            const bool last = i + 1 == std::size(kCandidates);
            // The last trial may free the input as it decodes: nothing needs it after.
            std::optional<DecodedText> decoded =
                decode_as(input->view(), candidate, last ? input.get() : nullptr);
            if (!decoded) {
                last_failure = std::string(standard_name(candidate)) + " のデコードに失敗しました";
                continue;
            }
            send_progress(tx, 0.82f);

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
            CsvReadResult read = read_csv_in_place(text, holder, max_record_bytes);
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
            send_progress(tx, 0.95f);
            LoadedDocument doc;
            doc.path = std::move(path);
            doc.header = std::move(table.header);
            doc.rows = std::move(table.rows);
            doc.encoding = candidate;
            doc.utf8_bom = utf8_bom && candidate == FileEncoding::Utf8;
            send_progress(tx, 1.0f);
            send_done(tx, std::move(doc));
            return;
        }
        send_done(tx, std::move(last_failure));
    } catch (const std::bad_alloc&) {
        send_done(tx, os_error_text(ENOMEM));
    }
}

void load_worker(LoadSender tx, std::filesystem::path path) {
    send_progress(tx, 0.05f);
    BigBuffer bytes;
    try {
        if (auto error = read_file(tx, path, bytes)) {
            send_done(tx, std::move(*error));
            return;
        }
    } catch (const std::bad_alloc&) {
        // A file too large to hold in memory.
        send_done(tx, os_error_text(ENOMEM));
        return;
    }
    load_from_bytes(tx, std::move(path), std::move(bytes));
}

}  // namespace mireldon

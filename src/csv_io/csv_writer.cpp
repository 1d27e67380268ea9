#include "csv_io/csv_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "csv_io/encode_dropping.h"
#include "csv_io/protect_cell.h"
#include "csv_io/shift_jis.h"
#include "model/text_space.h"
#include "model/utf8_scan.h"

namespace mireldon {

namespace {

constexpr const char* kWriteFailed = "CSVの書き込みに失敗しました";
constexpr const char* kNotUtf8 = "CSVバッファが有効なUTF-8ではありません";

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kQuotes = 0x2222222222222222ULL;

// Whether the 8 bytes are all ASCII and none is a double quote: such a block is written
// unchanged in either encoding.
inline bool plain_block(const unsigned char* s) {
    std::uint64_t w;
    std::memcpy(&w, s, 8);
    std::uint64_t q = w ^ kQuotes;
    return ((w | ((q - kOnes) & ~q)) & kHighBits) == 0;
}

// The well-formed UTF-8 sequence at s, whose first byte is not ASCII: its length, or 0
// when it is malformed. Written out here rather than shared because it is the inner loop
// of the save.
[[gnu::always_inline]] inline unsigned sequence_at(const unsigned char* s, const unsigned char* e,
                                                   char32_t& cp) {
    unsigned char b0 = s[0];
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (e - s < 3 || !cont(s[1]) || !cont(s[2])) return 0;
        if ((b0 == 0xE0 && s[1] < 0xA0) || (b0 == 0xED && s[1] >= 0xA0)) return 0;
        cp = char32_t(b0 & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (e - s < 2 || !cont(s[1])) return 0;
        cp = char32_t(b0 & 0x1F) << 6 | (s[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (e - s < 4 || !cont(s[1]) || !cont(s[2]) || !cont(s[3])) return 0;
        if ((b0 == 0xF0 && s[1] < 0x90) || (b0 == 0xF4 && s[1] >= 0x90)) return 0;
        cp = char32_t(b0 & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
             (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

// The Shift_JIS bytes of every BMP character, asked of the encoder once: 0 when it has
// none, below 0x100 one byte, else two. Nothing outside the BMP has bytes.
const std::array<std::uint16_t, 0x10000>& shift_jis_table() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            unsigned char b[2];
            int n = (c >= 0xD800 && c <= 0xDFFF) ? 0 : shift_jis_encode(c, b);
            (*t)[c] = n == 0 ? 0 : n == 1 ? b[0] : std::uint16_t(b[0] << 8 | b[1]);
        }
        return t;
    }();
    return *table;
}

// Copies a UTF-8 cell doubling its quotes; nullptr when it is not well-formed. The text is
// checked ahead and copied in long runs, each up to and including a quote.
char* copy_utf8(const unsigned char* s, const unsigned char* e, char* p) {
    const unsigned char* run = s;
    while (s < e) {
        while (e - s >= 8 && plain_block(s)) s += 8;
        if (s == e) break;
        unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            if (c == '"') {
                std::memcpy(p, run, static_cast<std::size_t>(s - run));
                p += s - run;
                *p++ = '"';
                run = s;
            }
            continue;
        }
        // Japanese text is mostly three-byte sequences in a row.
        while (e - s >= 3 && (s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 &&
               (s[2] & 0xC0) == 0x80) {
            char32_t cp = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
            s += 3;
        }
        if (s == e || *s < 0x80) continue;
        char32_t cp;
        unsigned n = sequence_at(s, e, cp);
        if (n == 0) return nullptr;
        s += n;
    }
    if (e != run) std::memcpy(p, run, static_cast<std::size_t>(e - run));
    return p + (e - run);
}

// Encodes a UTF-8 cell as Shift_JIS doubling its quotes and leaving out unmappable
// characters; nullptr when it is not well-formed. No Shift_JIS byte sequence of a
// non-ASCII character contains 0x22, so doubling on the text is doubling on the bytes.
char* copy_shift_jis(const unsigned char* s, const unsigned char* e, char* p, bool& dropped,
                     const std::array<std::uint16_t, 0x10000>& table) {
    while (s < e) {
        // ASCII is its own Shift_JIS: copy a run of it at once.
        const unsigned char* run = s;
        while (e - s >= 8 && plain_block(s)) s += 8;
        while (s < e && *s < 0x80 && *s != '"') ++s;
        if (s != run) std::memcpy(p, run, static_cast<std::size_t>(s - run));
        p += s - run;
        if (s == e) break;
        unsigned char c = *s;
        if (c == '"') {
            *p++ = '"';
            *p++ = '"';
            ++s;
            continue;
        }
        // Japanese text is mostly three-byte sequences in a row.
        while (e - s >= 3 && (s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 &&
               (s[2] & 0xC0) == 0x80) {
            char32_t cp = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
            std::uint16_t b = table[cp];
            s += 3;
            if (b >= 0x100) {
                *p++ = static_cast<char>(b >> 8);
                *p++ = static_cast<char>(b & 0xFF);
            } else if (b != 0) {
                *p++ = static_cast<char>(b);
            } else {
                dropped = true;
            }
        }
        if (s == e || *s < 0x80) continue;
        char32_t cp;
        unsigned n = sequence_at(s, e, cp);
        if (n == 0) return nullptr;
        s += n;
        std::uint16_t b = cp < 0x10000 ? table[cp] : 0;
        if (b == 0) {
            dropped = true;
        } else if (b < 0x100) {
            *p++ = static_cast<char>(b);
        } else {
            *p++ = static_cast<char>(b >> 8);
            *p++ = static_cast<char>(b & 0xFF);
        }
    }
    return p;
}

// For a Shift_JIS cell: whether the text left after the filter may need protection. Only a
// TAB at its start, or trimmed text of nothing but digits and separators, can; so a kept
// character that is none of these rules it out. Spares building the filtered copy of long
// text cells that held an emoji.
bool filtered_may_need_protection(std::string_view cell,
                                  const std::array<std::uint16_t, 0x10000>& table) {
    bool first_kept = true;
    for (std::size_t i = 0; i < cell.size();) {
        CodePointAt c = decode_utf8(cell, i);
        i += c.size;
        if (c.cp == kIllFormed) return true;  // the writer reports it
        bool kept = c.cp < 0x80 || (c.cp < 0x10000 && table[c.cp] != 0);
        if (!kept) continue;
        if (first_kept && c.cp == '\t') return true;
        first_kept = false;
        bool digit_or_separator = (c.cp >= '0' && c.cp <= '9') || c.cp == ' ' || c.cp == '(' ||
                                  c.cp == ')' || c.cp == '-' || c.cp == '.' || c.cp == '/';
        if (!digit_or_separator && !is_white_space(c.cp)) return false;
    }
    return true;
}

// Where a slice of at most `max` bytes of the text may end: never inside a UTF-8 sequence
// (a sequence has at most three continuation bytes; longer runs are malformed anyway).
std::size_t slice_end(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    std::size_t end = max;
    for (int back = 0;
         back < 3 && end > 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return end;
}

enum class Status : std::uint8_t { Ok, NotUtf8, Stopped };

class Writer {
  public:
    Writer(FileEncoding enc, const ByteSink& sink, std::size_t chunk)
        : enc_(enc), sink_(sink), buffer_(chunk) {
        if (enc != FileEncoding::Utf8) table_ = &shift_jis_table();
        p_ = buffer_.data();
        end_ = buffer_.data() + chunk;
    }

    bool dropped() const { return dropped_; }

    Status bytes(std::string_view b) {
        if (static_cast<std::size_t>(end_ - p_) < b.size() && !flush()) return Status::Stopped;
        std::memcpy(p_, b.data(), b.size());
        p_ += b.size();
        return Status::Ok;
    }

    Status field(std::string_view cell, bool last) {
        // Worst case: every byte a quote doubled, plus the quotes, a TAB and the separator.
        std::size_t need = 2 * cell.size() + 4;
        if (static_cast<std::size_t>(end_ - p_) < need) {
            if (!flush()) return Status::Stopped;
            if (static_cast<std::size_t>(end_ - p_) < need) return long_field(cell, last);
        }
        char* p = p_;
        *p++ = '"';
        const auto* s = reinterpret_cast<const unsigned char*>(cell.data());
        const auto* e = s + cell.size();
        if (table_ == nullptr) {
            if (needs_protection(cell)) *p++ = '\t';
            p = copy_utf8(s, e, p);
        } else {
            char* start = p;
            bool cell_dropped = false;
            p = copy_shift_jis(s, e, p, cell_dropped, *table_);
            // The protection test sees the cell as filtered; a filtered cell is rare, so
            // only then is the filtered text built. Protected cells are short.
            if (p != nullptr &&
                (cell_dropped ? filtered_needs_protection(cell) : needs_protection(cell))) {
                std::memmove(start + 1, start, static_cast<std::size_t>(p - start));
                *start = '\t';
                ++p;
            }
            dropped_ = dropped_ || cell_dropped;
        }
        if (p == nullptr) return Status::NotUtf8;
        *p++ = '"';
        *p++ = last ? '\n' : ',';
        p_ = p;
        return Status::Ok;
    }

    // Hands the rest of the buffer to the sink.
    bool flush() {
        std::size_t n = static_cast<std::size_t>(p_ - buffer_.data());
        p_ = buffer_.data();
        return n == 0 || sink_(std::string_view(buffer_.data(), n));
    }

  private:
    bool filtered_needs_protection(std::string_view cell) const {
        return filtered_may_need_protection(cell, *table_) &&
               needs_protection(encode_dropping(cell, enc_).text);
    }

    // A cell larger than the buffer: its protection decided first, then its text in slices.
    Status long_field(std::string_view cell, bool last) {
        bool tab = table_ == nullptr ? needs_protection(cell) : filtered_needs_protection(cell);
        if (Status st = bytes(tab ? "\"\t" : "\""); st != Status::Ok) return st;
        const std::size_t max = (static_cast<std::size_t>(end_ - buffer_.data()) - 8) / 2;
        while (!cell.empty()) {
            std::string_view slice = cell.substr(0, slice_end(cell, max));
            cell.remove_prefix(slice.size());
            if (static_cast<std::size_t>(end_ - p_) < 2 * slice.size() && !flush())
                return Status::Stopped;
            const auto* s = reinterpret_cast<const unsigned char*>(slice.data());
            const auto* e = s + slice.size();
            p_ = table_ == nullptr ? copy_utf8(s, e, p_)
                                   : copy_shift_jis(s, e, p_, dropped_, *table_);
            if (p_ == nullptr) return Status::NotUtf8;
        }
        return bytes(last ? "\"\n" : "\",");
    }

    FileEncoding enc_;
    const ByteSink& sink_;
    const std::array<std::uint16_t, 0x10000>* table_ = nullptr;
    BigBuffer buffer_;
    char* p_;
    char* end_;
    bool dropped_ = false;
};

Status write_header(Writer& w, const Header& header) {
    const std::size_t width = header.size();
    for (std::size_t i = 0; i < width; ++i)
        if (Status st = w.field(header[i], i + 1 == width); st != Status::Ok) return st;
    return Status::Ok;
}

Status write_rows(Writer& w, const Rows& rows, std::size_t first, std::size_t last,
                  std::size_t width) {
    for (std::size_t r = first; r < last; ++r) {
        // A row may store fewer cells than the header has names: the rest are empty.
        for (std::size_t i = 0; i < width; ++i)
            if (Status st = w.field(rows[r].cell_or_empty(i), i + 1 == width); st != Status::Ok)
                return st;
    }
    return Status::Ok;
}

// A run of rows encoded on its own. A row with a cell too long to hold in memory twice is a
// run of its own, written straight to the sink in order (`direct`).
struct Block {
    std::size_t first;
    std::size_t last;
    bool direct;
};

std::vector<Block> cut_blocks(const Rows& rows, std::size_t width, std::size_t target,
                              std::size_t long_cell) {
    std::vector<Block> blocks;
    std::size_t start = 0, bytes = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::size_t row_bytes = 0;
        bool long_row = false;
        std::size_t n = std::min(rows[r].size(), width);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t size = rows[r][i].size();
            row_bytes += size;
            long_row = long_row || size > long_cell;
        }
        if (long_row) {
            if (r > start) blocks.push_back({start, r, false});
            blocks.push_back({r, r + 1, true});
            start = r + 1;
            bytes = 0;
            continue;
        }
        bytes += row_bytes + width;
        if (bytes >= target) {
            blocks.push_back({start, r + 1, false});
            start = r + 1;
            bytes = 0;
        }
    }
    if (start < rows.size()) blocks.push_back({start, rows.size(), false});
    return blocks;
}

// The rows made on a few threads, block by block, and handed to the sink in order by the
// calling thread, which also writes them: making the bytes costs more than writing them.
// At most `window` blocks are made ahead of the one written, which bounds the memory.
class ParallelRows {
  public:
    ParallelRows(Writer& main, const Rows& rows, std::size_t width, FileEncoding enc,
                 std::vector<Block> blocks, std::size_t chunk, unsigned threads)
        : main_(main),
          rows_(rows),
          width_(width),
          enc_(enc),
          blocks_(std::move(blocks)),
          chunk_(chunk),
          window_(2 * threads),
          slots_(window_) {
        // Everything that can fail to allocate is made before any thread starts.
        for (unsigned t = 0; t < threads; ++t) {
            auto m = std::make_unique<Maker>();
            m->append = [into = &m->into](std::string_view c) {
                (*into)->append(c);
                return true;
            };
            m->writer =
                std::make_unique<Writer>(enc_, m->append, std::max<std::size_t>(chunk / 4, 64));
            makers_.push_back(std::move(m));
        }
        for (auto& m : makers_) workers_.emplace_back([this, maker = m.get()] { work(*maker); });
    }
    ParallelRows(const ParallelRows&) = delete;
    ParallelRows& operator=(const ParallelRows&) = delete;
    ~ParallelRows() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    bool dropped() const { return dropped_; }

    Status run(const ByteSink& sink) {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            Slot& slot = slots_[b % window_];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return slot.ready; });
            }
            Status st = slot.status;
            dropped_ = dropped_ || slot.dropped;
            if (st == Status::Ok && blocks_[b].direct) {
                st = write_rows(main_, rows_, blocks_[b].first, blocks_[b].last, width_);
            } else if (st == Status::Ok) {
                if (!main_.flush()) return Status::Stopped;
                for (std::size_t at = 0; at < slot.bytes.size(); at += chunk_)
                    if (!sink(slot.bytes.view().substr(at, chunk_))) return Status::Stopped;
            }
            if (st != Status::Ok) return st;
            {
                std::lock_guard lock(mutex_);
                slot.ready = false;
                ++written_;
            }
            changed_.notify_all();
        }
        return Status::Ok;
    }

  private:
    struct Slot {
        BigBuffer bytes;
        Status status = Status::Ok;
        bool dropped = false;  // the maker's writer has dropped a character by then
        bool ready = false;
    };

    // One making thread's writer, which appends to the block it is making.
    struct Maker {
        BigBuffer* into = nullptr;
        ByteSink append;
        std::unique_ptr<Writer> writer;
    };

    void work(Maker& maker) {
        Writer& w = *maker.writer;
        for (;;) {
            std::size_t b = next_.fetch_add(1);
            if (b >= blocks_.size()) break;
            Slot& slot = slots_[b % window_];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || b < written_ + window_; });
                if (stop_) break;
            }
            slot.bytes.resize(0);
            slot.status = Status::Ok;
            if (!blocks_[b].direct) {
                maker.into = &slot.bytes;
                try {
                    slot.status = write_rows(w, rows_, blocks_[b].first, blocks_[b].last, width_);
                    if (slot.status == Status::Ok && !w.flush()) slot.status = Status::Stopped;
                } catch (const std::bad_alloc&) {
                    slot.status = Status::Stopped;
                }
                slot.dropped = w.dropped();
            }
            {
                std::lock_guard lock(mutex_);
                slot.ready = true;
            }
            changed_.notify_all();
        }
    }

    Writer& main_;
    const Rows& rows_;
    const std::size_t width_;
    const FileEncoding enc_;
    const std::vector<Block> blocks_;
    const std::size_t chunk_;
    const std::size_t window_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t written_ = 0;
    bool stop_ = false;
    bool dropped_ = false;  // the calling thread's
    std::vector<std::unique_ptr<Maker>> makers_;
    std::vector<std::thread> workers_;
};

// Threads that make the bytes, beside the one that writes them.
unsigned maker_threads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1; }

}  // namespace

std::variant<CsvWritten, std::string> write_save_csv(const Header& header, const Rows& rows,
                                                     FileEncoding enc, bool utf8_bom,
                                                     const ByteSink& sink, std::size_t chunk) {
    // A record without fields cannot be written: it would read back as no record at all.
    if (header.empty()) return std::string(kWriteFailed);
    try {
        // Room for the longest short field (and the mark) however small the chunk.
        chunk = std::max<std::size_t>(chunk, 64);
        Writer w(enc, sink, chunk);
        Status st = Status::Ok;
        bool dropped = false;
        if (utf8_bom && enc == FileEncoding::Utf8) st = w.bytes("\xEF\xBB\xBF");
        if (st == Status::Ok) st = write_header(w, header);
        std::vector<Block> blocks = cut_blocks(rows, header.size(), chunk / 2, chunk / 4);
        if (st == Status::Ok && blocks.size() <= 1) {
            st = write_rows(w, rows, 0, rows.size(), header.size());
        } else if (st == Status::Ok) {
            ParallelRows parallel(w, rows, header.size(), enc, std::move(blocks), chunk,
                                  maker_threads());
            st = parallel.run(sink);
            dropped = parallel.dropped();
        }
        if (st == Status::Ok && !w.flush()) st = Status::Stopped;
        if (st == Status::NotUtf8) return std::string(kNotUtf8);
        if (st == Status::Stopped) return std::string(kWriteFailed);
        return CsvWritten{dropped || w.dropped()};
    } catch (const std::bad_alloc&) {
        return std::string(kWriteFailed);
    }
}

std::variant<SaveBytes, std::string> build_save_bytes(const Header& header, const Rows& rows,
                                                      FileEncoding enc, bool utf8_bom,
                                                      std::size_t chunk) {
    SaveBytes result;
    try {
        auto written = write_save_csv(
            header, rows, enc, utf8_bom,
            [&](std::string_view c) {
                result.bytes.append(c);
                return true;
            },
            chunk);
        if (auto* error = std::get_if<std::string>(&written)) return std::move(*error);
        result.dropped = std::get<CsvWritten>(written).dropped;
        return result;
    } catch (const std::bad_alloc&) {
        return std::string(kWriteFailed);
    }
}

}  // namespace mireldon

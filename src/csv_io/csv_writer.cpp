#include "csv_io/csv_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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

constexpr const char* write_failed_text = "CSVの書き込みに失敗しました";
constexpr const char* not_utf8_text = "CSVバッファが有効なUTF-8ではありません";

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
constexpr std::uint64_t quote_bytes = 0x2222222222222222ULL;

// The top bit of each of the 8 bytes at s that is not ASCII or is a double quote. Bits
// may also be set above the lowest such byte, never below it: the lowest set bit marks the
// first byte that is not written unchanged.
[[gnu::always_inline]] inline std::uint64_t special_bits(const unsigned char* s) {
    std::uint64_t w;
    std::memcpy(&w, s, 8);
    std::uint64_t q = w ^ quote_bytes;
    return (w | ((q - ones) & ~q)) & high_bits;
}

// Copies the run of plain bytes at s (ASCII but the quote: the same in either encoding),
// sixteen at a time. Stores up to 16 bytes past the run; a field's room (twice its text)
// always holds them, since the text left is at least as long.
[[gnu::always_inline]] inline void copy_plain(const unsigned char*& s, const unsigned char* e,
                                              char*& p) {
    while (e - s >= 16) {
        std::memcpy(p, s, 16);
        std::uint64_t a = special_bits(s);
        std::uint64_t b = special_bits(s + 8);
        if ((a | b) == 0) {
            s += 16;
            p += 16;
            continue;
        }
        std::size_t k = a != 0 ? std::countr_zero(a) >> 3 : 8 + (std::countr_zero(b) >> 3);
        s += k;
        p += k;
        return;
    }
    while (s < e && *s < 0x80 && *s != '"') *p++ = static_cast<char>(*s++);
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

// The Shift_JIS bytes of every BMP character, asked of the encoder once, as they lie in
// memory: stored two bytes at a time, of which the first or both count. 0 when the
// character has none; nothing outside the BMP has bytes.
using ShiftJisTable = std::array<std::uint16_t, 0x10000>;
// The part of an entry that holds its second byte.
constexpr std::uint16_t second_byte = std::endian::native == std::endian::little ? 0xFF00 : 0x00FF;

const ShiftJisTable& shift_jis_table() {
    static const auto table = [] {
        auto t = std::make_unique<ShiftJisTable>();
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            unsigned char b[2] = {0, 0};
            if (c < 0xD800 || c > 0xDFFF) shift_jis_encode(c, b);
            std::memcpy(&(*t)[c], b, 2);
        }
        return t;
    }();
    return *table;
}

// The four bytes at s as a little-endian number.
[[gnu::always_inline]] inline std::uint32_t load_le32(const unsigned char* s) {
    return std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16 |
           std::uint32_t(s[3]) << 24;
}

// Puts a character's entry: its one or two bytes, or nothing when it has none. Two bytes
// is the likely case, so the next character's place need not wait for the table.
[[gnu::always_inline]] inline void put_shift_jis(std::uint16_t bytes, char*& p, bool& dropped) {
    std::memcpy(p, &bytes, 2);
    if ((bytes & second_byte) != 0) [[likely]] {
        p += 2;
    } else if (bytes != 0) {
        p += 1;
    } else {
        dropped = true;
    }
}

// Copies a UTF-8 cell doubling its quotes; nullptr when it is not well-formed. Runs of
// other characters are checked and then copied at once.
char* copy_utf8(const unsigned char* s, const unsigned char* e, char* p) {
    while (s < e) {
        copy_plain(s, e, p);
        if (s == e) break;
        if (*s == '"') {
            *p++ = '"';
            *p++ = '"';
            ++s;
            continue;
        }
        const unsigned char* run = s;
        while (s < e && *s >= 0x80) {
            char32_t cp;
            unsigned n = sequence_at(s, e, cp);
            if (n == 0) return nullptr;
            s += n;
        }
        std::memcpy(p, run, static_cast<std::size_t>(s - run));
        p += s - run;
    }
    return p;
}

// Encodes a UTF-8 cell as Shift_JIS doubling its quotes and leaving out unmappable
// characters; nullptr when it is not well-formed. No Shift_JIS byte sequence of a
// non-ASCII character contains 0x22, so doubling on the text is doubling on the bytes.
char* copy_shift_jis(const unsigned char* s, const unsigned char* e, char* p, bool& dropped,
                     const ShiftJisTable& table) {
    while (s < e) {
        copy_plain(s, e, p);
        if (s == e) break;
        if (*s == '"') {
            *p++ = '"';
            *p++ = '"';
            ++s;
            continue;
        }
        // Japanese text is mostly three-byte sequences in a row: each tested in one word.
        while (e - s >= 4) {
            std::uint32_t w = load_le32(s);
            if ((w & 0xC0C0F0) != 0x8080E0) break;
            char32_t cp = (w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
            put_shift_jis(table[cp], p, dropped);
            s += 3;
        }
        if (s == e || *s < 0x80) continue;
        char32_t cp;
        unsigned n = sequence_at(s, e, cp);
        if (n == 0) return nullptr;
        s += n;
        put_shift_jis(cp < 0x10000 ? table[cp] : std::uint16_t{0}, p, dropped);
    }
    return p;
}

// For a Shift_JIS cell: whether the text left after the filter may need protection. Only a
// TAB at its start, or trimmed text of nothing but digits and separators, can; so a kept
// character that is none of these rules it out. Spares building the filtered copy of long
// text cells that held an emoji.
bool filtered_may_need_protection(std::string_view cell, const ShiftJisTable& table) {
    bool first_kept = true;
    for (std::size_t i = 0; i < cell.size();) {
        CodePointAt c = decode_utf8(cell, i);
        i += c.size;
        if (c.cp == ill_formed) return true;  // the writer reports it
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

// Encodes fields into a buffer. Streaming, it owns a buffer of `chunk` bytes that goes to
// the sink whenever it is full, and writes a field longer than that in slices. Appending,
// it writes into a buffer it is given, which grows to hold every field whole.
class Writer {
  public:
    Writer(FileEncoding enc, const ByteSink& sink, std::size_t chunk)
        : enc_(enc), sink_(&sink), chunk_(chunk), own_(chunk) {
        start_table();
        out_ = &own_;
        p_ = own_.data();
        end_ = own_.data() + chunk;
    }
    explicit Writer(FileEncoding enc) : enc_(enc) { start_table(); }

    bool dropped() const { return dropped_; }

    // Appending: the fields that follow go after the bytes in `into`.
    void append_to(BigBuffer& into) {
        out_ = &into;
        p_ = into.data() + into.size();
        end_ = into.data() + into.capacity();
    }
    // Appending: sets the buffer's size to the bytes written.
    void finish_appending() { out_->resize(static_cast<std::size_t>(p_ - out_->data())); }

    Status bytes(std::string_view b) {
        if (!room(b.size())) return Status::Stopped;
        std::memcpy(p_, b.data(), b.size());
        p_ += b.size();
        return Status::Ok;
    }

    Status field(std::string_view cell, bool last) {
        // Worst case: every byte a quote doubled, plus the quotes, a TAB and the separator.
        std::size_t need = 2 * cell.size() + 4;
        if (static_cast<std::size_t>(end_ - p_) < need) {
            if (sink_ == nullptr) {
                grow(need);
            } else {
                if (!flush()) return Status::Stopped;
                if (static_cast<std::size_t>(end_ - p_) < need) return long_field(cell, last);
            }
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
        // What was written of a refused field is never handed on.
        if (p == nullptr) return Status::NotUtf8;
        *p++ = '"';
        *p++ = last ? '\n' : ',';
        p_ = p;
        return Status::Ok;
    }

    // Streaming: hands the buffer's bytes to the sink.
    bool flush() {
        std::size_t n = static_cast<std::size_t>(p_ - own_.data());
        p_ = own_.data();
        return n == 0 || (*sink_)(std::string_view(own_.data(), n));
    }

  private:
    void start_table() {
        if (enc_ != FileEncoding::Utf8) table_ = &shift_jis_table();
    }

    bool room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) >= n) return true;
        if (sink_ == nullptr) {
            grow(n);
            return true;
        }
        return flush() && static_cast<std::size_t>(end_ - p_) >= n;
    }

    void grow(std::size_t need) {
        std::size_t used = static_cast<std::size_t>(p_ - out_->data());
        out_->reserve(std::max(used + need, 2 * out_->capacity()));
        p_ = out_->data() + used;
        end_ = out_->data() + out_->capacity();
    }

    bool filtered_needs_protection(std::string_view cell) const {
        return filtered_may_need_protection(cell, *table_) &&
               needs_protection(encode_dropping(cell, enc_).text);
    }

    // Streaming, a cell larger than the buffer: its protection decided first, then its
    // text in slices.
    Status long_field(std::string_view cell, bool last) {
        bool tab = table_ == nullptr ? needs_protection(cell) : filtered_needs_protection(cell);
        if (Status st = bytes(tab ? "\"\t" : "\""); st != Status::Ok) return st;
        const std::size_t max = (chunk_ - 8) / 2;
        while (!cell.empty()) {
            std::string_view slice = cell.substr(0, slice_end(cell, max));
            cell.remove_prefix(slice.size());
            if (!room(2 * slice.size())) return Status::Stopped;
            const auto* s = reinterpret_cast<const unsigned char*>(slice.data());
            const auto* e = s + slice.size();
            char* p = table_ == nullptr ? copy_utf8(s, e, p_)
                                        : copy_shift_jis(s, e, p_, dropped_, *table_);
            if (p == nullptr) return Status::NotUtf8;
            p_ = p;
        }
        return bytes(last ? "\"\n" : "\",");
    }

    FileEncoding enc_;
    const ByteSink* sink_ = nullptr;  // none when appending
    std::size_t chunk_ = 0;
    const ShiftJisTable* table_ = nullptr;
    BigBuffer own_;
    BigBuffer* out_ = nullptr;
    char* p_ = nullptr;
    char* end_ = nullptr;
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

// The rows made on every core, block by block, each straight into a buffer of a ring, and
// handed to the sink in order by the calling thread, which does nothing but write them, so
// the disk is always fed. At most `window` blocks are made ahead of the one written, which
// bounds the memory. Each buffer is handed over through its own counters, so that the
// writing thread never waits on a lock that a converting thread holds, and wakes only the
// one thread that waits for the buffer it frees.
class ParallelRows {
  public:
    ParallelRows(Writer& main, const Rows& rows, std::size_t width, FileEncoding enc,
                 std::vector<Block> blocks, std::size_t chunk, unsigned threads, std::size_t window)
        : main_(main),
          rows_(rows),
          width_(width),
          blocks_(std::move(blocks)),
          chunk_(chunk),
          window_(window),
          slots_(window_) {
        // Everything that can fail to allocate is made before any thread starts. Room for a
        // whole block spares growing it on the way; untouched pages cost nothing.
        for (Slot& slot : slots_) slot.bytes.reserve(chunk);
        for (unsigned t = 0; t < threads; ++t) makers_.push_back(std::make_unique<Writer>(enc));
        for (auto& m : makers_) workers_.emplace_back([this, maker = m.get()] { work(*maker); });
    }
    ParallelRows(const ParallelRows&) = delete;
    ParallelRows& operator=(const ParallelRows&) = delete;
    ~ParallelRows() {
        for (Slot& slot : slots_) {
            slot.free_round.store(stopped_round, std::memory_order_release);
            slot.free_round.notify_all();
        }
        for (std::thread& t : workers_) t.join();
    }

    bool dropped() const { return dropped_; }

    Status run(const ByteSink& sink) {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            Slot& slot = slots_[b % window_];
            const auto round = static_cast<std::uint32_t>(b / window_);
            // A failed block ends the save at once, whichever block it is.
            for (;;) {
                std::uint32_t seen = events_.load(std::memory_order_acquire);
                if (Status st = failed_.load(std::memory_order_acquire); st != Status::Ok)
                    return st;
                if (slot.made_rounds.load(std::memory_order_acquire) > round) break;
                events_.wait(seen, std::memory_order_acquire);
            }
            dropped_ = dropped_ || slot.dropped;
            if (blocks_[b].direct) {
                if (Status st = write_rows(main_, rows_, blocks_[b].first, blocks_[b].last, width_);
                    st != Status::Ok)
                    return st;
            } else {
                if (!main_.flush()) return Status::Stopped;
                for (std::size_t at = 0; at < slot.bytes.size(); at += chunk_)
                    if (!sink(slot.bytes.view().substr(at, chunk_))) return Status::Stopped;
            }
            slot.free_round.store(round + 1, std::memory_order_release);
            slot.free_round.notify_all();
        }
        return Status::Ok;
    }

  private:
    static constexpr std::uint32_t stopped_round = 0xFFFFFFFF;

    // Block b goes to slot b % window in round b / window.
    struct Slot {
        BigBuffer bytes;
        bool dropped = false;  // the maker's writer has dropped a character by then
        std::atomic<std::uint32_t> free_round{0};   // may be filled for this round
        std::atomic<std::uint32_t> made_rounds{0};  // rounds filled so far
    };

    void work(Writer& w) {
        for (;;) {
            std::size_t b = next_.fetch_add(1);
            if (b >= blocks_.size()) break;
            Slot& slot = slots_[b % window_];
            const auto round = static_cast<std::uint32_t>(b / window_);
            for (;;) {
                std::uint32_t free = slot.free_round.load(std::memory_order_acquire);
                if (free == stopped_round) return;
                if (free == round) break;
                slot.free_round.wait(free, std::memory_order_acquire);
            }
            Status st = Status::Ok;
            slot.bytes.resize(0);
            if (!blocks_[b].direct) {
                try {
                    w.append_to(slot.bytes);
                    st = write_rows(w, rows_, blocks_[b].first, blocks_[b].last, width_);
                    w.finish_appending();
                } catch (const std::bad_alloc&) {
                    st = Status::Stopped;
                }
                slot.dropped = w.dropped();
            }
            if (st != Status::Ok) {
                Status none = Status::Ok;
                failed_.compare_exchange_strong(none, st, std::memory_order_acq_rel);
            }
            slot.made_rounds.store(round + 1, std::memory_order_release);
            // Only the writing thread waits for this.
            events_.fetch_add(1, std::memory_order_acq_rel);
            events_.notify_one();
            if (st != Status::Ok) return;
        }
    }

    Writer& main_;
    const Rows& rows_;
    const std::size_t width_;
    const std::vector<Block> blocks_;
    const std::size_t chunk_;
    const std::size_t window_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::uint32_t> events_{0};    // a block made or failed
    std::atomic<Status> failed_{Status::Ok};  // the first failure of any block
    bool dropped_ = false;                    // the calling thread's
    std::vector<std::unique_ptr<Writer>> makers_;
    std::vector<std::thread> workers_;
};

// Converting threads: one a core, as the writing thread mostly waits for the disk. A few
// dozen buffers at most stay in memory, whatever the number of cores.
unsigned maker_threads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 12u); }
std::size_t ring_slots(unsigned threads) {
    constexpr std::size_t most_slots = 20;
    return std::min<std::size_t>(2 * threads + 2, most_slots);
}

}  // namespace

std::variant<CsvWritten, std::string> write_save_csv(const Header& header, const Rows& rows,
                                                     FileEncoding enc, bool utf8_bom,
                                                     const ByteSink& sink, std::size_t chunk) {
    // A record without fields cannot be written: it would read back as no record at all.
    if (header.empty()) return std::string(write_failed_text);
    try {
        // Room for the longest short field (and the mark) however small the chunk.
        chunk = std::max<std::size_t>(chunk, 64);
        Writer w(enc, sink, chunk);
        Status st = Status::Ok;
        bool dropped = false;
        if (utf8_bom && enc == FileEncoding::Utf8) st = w.bytes("\xEF\xBB\xBF");
        if (st == Status::Ok) st = write_header(w, header);
        // A block's bytes fit one huge page of a ring buffer, and a cell too long for a
        // block is written on its own.
        std::vector<Block> blocks = cut_blocks(rows, header.size(), chunk * 3 / 8, chunk / 4);
        if (st == Status::Ok && blocks.size() <= 1) {
            st = write_rows(w, rows, 0, rows.size(), header.size());
        } else if (st == Status::Ok) {
            // A few blocks are not worth a thread each.
            const unsigned threads = static_cast<unsigned>(
                std::clamp<std::size_t>(blocks.size() / 4, 2, maker_threads()));
            ParallelRows parallel(w, rows, header.size(), enc, std::move(blocks), chunk, threads,
                                  ring_slots(threads));
            st = parallel.run(sink);
            dropped = parallel.dropped();
        }
        if (st == Status::Ok && !w.flush()) st = Status::Stopped;
        if (st == Status::NotUtf8) return std::string(not_utf8_text);
        if (st == Status::Stopped) return std::string(write_failed_text);
        return CsvWritten{dropped || w.dropped()};
    } catch (const std::bad_alloc&) {
        return std::string(write_failed_text);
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
        return std::string(write_failed_text);
    }
}

}  // namespace mireldon

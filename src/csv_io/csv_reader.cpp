#include "csv_io/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mireldon {

namespace {

bool ends_unquoted_field(char c) { return c == ',' || c == '\r' || c == '\n'; }

#if defined(__SSE2__)
// Which of the sixteen bytes at p are double quotes, commas and line ends (bit i: byte i).
struct ByteMasks {
    unsigned quote, comma, line_end;
};

ByteMasks masks_of(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto mask = [](__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); };
    return {mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
            mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))),
            mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))};
}
#endif

// The first ',', CR or LF at or after p (and with kQuotesStop the first double
// quote too), or end. Ordinary bytes are skipped sixteen at a time: most of a
// product list is long runs of them.
template <bool kQuotesStop>
const char* find_stop(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const ByteMasks m = masks_of(p);
        const unsigned mask = m.comma | m.line_end | (kQuotesStop ? m.quote : 0u);
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && !ends_unquoted_field(*p) && !(kQuotesStop && *p == '"')) ++p;
    return p;
}

// The first ',', CR or LF at or after p, or end.
char* find_field_end(char* p, char* end) { return const_cast<char*>(find_stop<false>(p, end)); }

// The first double quote, ',', CR or LF at or after p, or end.
const char* find_special(const char* p, const char* end) { return find_stop<true>(p, end); }

// Where the reader stands between two bytes: at a record's start (after a line
// end), at a field's start (after a comma), inside an unquoted field (or after a
// closing quote), inside quotes, or just after a quote inside quotes.
enum ReadState : std::uint8_t { kAtRecord, kAtField, kUnquoted, kQuoted, kQuoteInQuotes };
constexpr int states = 5;
enum ByteClass : std::uint8_t { kOther, kQuote, kComma, kLineEnd };
constexpr int classes = 4;

ByteClass class_of(char c) {
    switch (c) {
        case '"':
            return kQuote;
        case ',':
            return kComma;
        case '\r':
        case '\n':
            return kLineEnd;
        default:
            return kOther;
    }
}

ReadState step(ReadState s, ByteClass c) {
    if (s == kQuoted) return c == kQuote ? kQuoteInQuotes : kQuoted;
    switch (c) {
        case kQuote:
            if (s == kQuoteInQuotes) return kQuoted;  // a doubled quote
            return s == kUnquoted ? kUnquoted : kQuoted;
        case kComma:
            return kAtField;
        case kLineEnd:
            return kAtRecord;
        case kOther:
            break;
    }
    return kUnquoted;
}

// What a piece of text does to each state it may start in, as a small number: the
// maps reachable from "no change" are few, so each special byte costs one table
// step. A run of ordinary bytes acts as one: after the first, every state is
// inside a field or inside quotes, which ordinary bytes keep; so the table also
// has a step for "ordinary bytes, then this special byte".
class StateMaps {
  public:
    using Map = std::array<ReadState, states>;
    static constexpr std::uint16_t identity = 0;
    static constexpr int steps = 2 * classes;  // class, or ordinary bytes then class

    StateMaps() {
        maps_.push_back({kAtRecord, kAtField, kUnquoted, kQuoted, kQuoteInQuotes});
        for (std::size_t id = 0; id < maps_.size(); ++id) {
            std::array<std::uint16_t, steps> row{};
            for (int k = 0; k < steps; ++k) {
                Map m = maps_[id];
                for (ReadState& s : m) {
                    if (k >= classes) s = step(s, kOther);
                    s = step(s, static_cast<ByteClass>(k % classes));
                }
                auto found = std::find(maps_.begin(), maps_.end(), m);
                row[static_cast<std::size_t>(k)] =
                    static_cast<std::uint16_t>(found - maps_.begin());
                if (found == maps_.end()) maps_.push_back(m);
            }
            next_.push_back(row);
        }
    }
    // `after_ordinary`: ordinary bytes came before the special byte of class c.
    std::uint16_t next(std::uint16_t id, ByteClass c, bool after_ordinary) const {
        return next_[id][c + (after_ordinary ? classes : 0)];
    }
    ReadState apply(std::uint16_t id, ReadState s) const { return maps_[id][s]; }

  private:
    std::vector<Map> maps_;
    std::vector<std::array<std::uint16_t, steps>> next_;
};

// Never destroyed: an abandoned load may still be reading when the program ends.
const StateMaps& state_maps() {
    static const StateMaps* maps = new StateMaps;
    return *maps;
}

// The map of text [p, end).
std::uint16_t map_of(const char* p, const char* end) {
    const StateMaps& maps = state_maps();
    std::uint16_t id = StateMaps::identity;
    bool ordinary = false;  // the byte before p was an ordinary one
#if defined(__SSE2__)
    // Sixteen bytes at a time: a mask of the special bytes, then a step per set bit.
    while (end - p >= 16) {
        const ByteMasks m = masks_of(p);
        const unsigned special = m.quote | m.comma | m.line_end;
        // Bit i: byte i - 1 (the one before this block for i = 0) was ordinary.
        const unsigned after_ordinary = ~((special << 1) | (ordinary ? 0u : 1u));
        for (unsigned bits = special; bits != 0; bits &= bits - 1) {
            const unsigned bit = bits & (0u - bits);
            const ByteClass cls = (m.quote & bit) ? kQuote : (m.comma & bit) ? kComma : kLineEnd;
            id = maps.next(id, cls, (after_ordinary & bit) != 0);
        }
        ordinary = (special & 0x8000u) == 0;
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const ByteClass cls = class_of(*p);
        if (cls == kOther) {
            ordinary = true;
            continue;
        }
        id = maps.next(id, cls, ordinary);
        ordinary = false;
    }
    // Ordinary bytes at the end.
    if (ordinary) id = maps.next(id, kOther, false);
    return id;
}

// The first record start in [p, end) when the text at p is read in state s.
char* first_record_start(char* p, char* end, ReadState s) {
    while (p < end) {
        if (s == kAtRecord) {
            while (p < end && (*p == '\r' || *p == '\n')) ++p;
            return p < end ? p : nullptr;
        }
        char* q = const_cast<char*>(find_special(p, end));
        if (q > p) s = step(s, kOther);
        if (q == end) return nullptr;
        s = step(s, class_of(*q));
        p = q + 1;
    }
    return nullptr;
}

struct Field {
    char* value_begin = nullptr;  // the value after quote removal (only when compacting)
    char* value_end = nullptr;
    char* stop = nullptr;  // the ',', CR or LF that ends the field, or the end of the text
};

// Reads the field that starts at p. With `compact`, a quoted field's value is
// written over its own bytes (it is never longer than they are); without it
// nothing is written and only `stop` is meaningful.
Field read_field(char* p, char* end, bool compact) {
    Field f;
    if (p == end || *p != '"') {
        f.stop = find_field_end(p, end);
        f.value_begin = p;
        f.value_end = f.stop;
        return f;
    }
    ++p;
    f.value_begin = p;
    char* w = p;  // write position; trails p once a doubled quote was removed
    auto keep_bytes = [&](char* from, char* to) {
        if (!compact) return;
        if (w != from) std::memmove(w, from, static_cast<std::size_t>(to - from));
        w += to - from;
    };
    for (;;) {
        auto* q = static_cast<char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (q == nullptr) {  // never closed: the field runs to the end of the text
            keep_bytes(p, end);
            f.value_end = w;
            f.stop = end;
            return f;
        }
        keep_bytes(p, q);
        if (q + 1 < end && q[1] == '"') {
            if (compact) *w++ = '"';
            p = q + 2;
            continue;
        }
        p = q + 1;
        break;
    }
    // Whatever follows the closing quote up to the field's end belongs to it as it is.
    f.stop = find_field_end(p, end);
    keep_bytes(p, f.stop);
    f.value_end = w;
    return f;
}

struct RecordEnd {
    char* content_end;  // where the last field stopped
    char* next;         // past the record's line end
};

// Reads one record starting at p (not at a line end); calls on_field(index,
// begin, end) for every field value after the leading-TAB rule.
template <class OnField>
RecordEnd read_record(char* p, char* end, bool compact, OnField&& on_field) {
    std::size_t index = 0;
    for (;;) {
        Field f = read_field(p, end, compact);
        char* vb = f.value_begin;
        if (compact && vb < f.value_end && *vb == '\t') ++vb;
        on_field(index++, vb, f.value_end);
        if (f.stop == end) return {end, end};
        if (*f.stop == ',') {
            p = f.stop + 1;
            continue;
        }
        char* next = f.stop + 1;
        if (*f.stop == '\r' && next < end && *next == '\n') ++next;
        return {f.stop, next};
    }
}

char* skip_empty_lines(char* p, char* end) {
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
    return p;
}

// Counts the records of [p, end) without changing a byte, and finds the first
// one longer than the limit (its number counted from 1 in this text).
struct LengthCheck {
    std::size_t records = 0;
    std::optional<std::size_t> first_too_long;
};

LengthCheck check_record_lengths(char* p, char* end, std::size_t limit) {
    LengthCheck out;
    for (p = skip_empty_lines(p, end); p < end; p = skip_empty_lines(p, end)) {
        ++out.records;
        char* base = p;
        RecordEnd r = read_record(p, end, false, [](std::size_t, char*, char*) {});
        if (!out.first_too_long && static_cast<std::size_t>(r.content_end - base) > limit) {
            out.first_too_long = out.records;
            return out;
        }
        p = r.next;
    }
    return out;
}

std::string too_long_text(std::size_t number, std::size_t limit) {
    return "レコード " + std::to_string(number) + " が大きすぎます（上限 " + std::to_string(limit) +
           " バイト）";
}

// The rows live in an arena that the text's holder and the arena share.
struct RowHolder {
    std::shared_ptr<const void> text;
    RowArena arena;
};

std::shared_ptr<RowHolder> make_holder(std::shared_ptr<const void> text) {
    auto holder = std::make_shared<RowHolder>();
    holder->text = std::move(text);
    return holder;
}

// Reads the records of [p, end) as rows of at most `width` cells, compacting
// quoted fields in place; the rows live in `holder`'s arena.
void read_rows(char* p, char* end, std::size_t width, const std::shared_ptr<RowHolder>& holder,
               Rows& rows) {
    const std::shared_ptr<const void> row_keep = holder;
    std::vector<Row::Span> spans(width);
    for (p = skip_empty_lines(p, end); p < end; p = skip_empty_lines(p, end)) {
        char* base = p;
        std::size_t count = 0;
        RecordEnd r = read_record(p, end, true, [&](std::size_t i, char* b, char* e) {
            count = i + 1;
            if (i < width) {
                spans[i] = {static_cast<std::uint32_t>(b - base),
                            static_cast<std::uint32_t>(e - b)};
            }
        });
        // Missing trailing cells are not stored: they read as empty.
        const std::size_t stored = std::min(count, width);
        rows.push_back(Row::view_into(
            row_keep, base, std::span<const Row::Span>(spans.data(), stored), &holder->arena));
        p = r.next;
    }
}

void read_header(char* p, char* end, CsvTable& table) {
    read_record(p, end, true, [&](std::size_t, char* b, char* e) {
        table.header.emplace_back(b, static_cast<std::size_t>(e - b));
    });
    // Every record has a field, but a header without one would leave the table
    // with no column at all; it gets one name so the grid has something to show.
    if (table.header.empty()) table.header.emplace_back(empty_header_name);
}

// Text of a piece per task: large enough that a task costs far more than taking it.
constexpr std::size_t csv_chunk = std::size_t{4} << 20;

// The same reading on several threads. The text after the header is cut into
// pieces; each piece's state map is found on its own, the maps in order give the
// state at each piece's start, from which each piece finds its first record start.
// The records from one such start to the next are then read exactly as one pass
// reads them.
CsvReadResult read_csv_parallel(char* p, char* const end, std::shared_ptr<const void> keep,
                                std::size_t limit, const Parallelism& parallel) {
    const bool check = static_cast<std::size_t>(end - p) > limit;
    CsvTable table;
    p = skip_empty_lines(p, end);
    if (p == end) return table;

    char* const header = p;
    const RecordEnd header_end = read_record(p, end, false, [](std::size_t, char*, char*) {});
    if (check && static_cast<std::size_t>(header_end.content_end - header) > limit)
        return CsvReadError{too_long_text(1, limit)};
    char* const rest = header_end.next;

    const std::size_t chunk = chunk_or(parallel, csv_chunk);
    const std::size_t pieces = (static_cast<std::size_t>(end - rest) + chunk - 1) / chunk;
    auto piece_begin = [&](std::size_t k) { return rest + k * chunk; };
    auto piece_end = [&](std::size_t k) { return k + 1 == pieces ? end : rest + (k + 1) * chunk; };
    std::vector<std::uint16_t> maps(pieces);
    parallel_for(pieces, parallel.threads,
                 [&](std::size_t k, unsigned) { maps[k] = map_of(piece_begin(k), piece_end(k)); });
    std::vector<ReadState> at_start(pieces);
    ReadState state = kAtRecord;
    for (std::size_t k = 0; k < pieces; ++k) {
        at_start[k] = state;
        state = state_maps().apply(maps[k], state);
    }
    std::vector<char*> starts(pieces);
    parallel_for(pieces, parallel.threads, [&](std::size_t k, unsigned) {
        starts[k] = first_record_start(piece_begin(k), piece_end(k), at_start[k]);
    });
    std::erase(starts, nullptr);
    const std::size_t ranges = starts.size();
    auto range_end = [&](std::size_t r) { return r + 1 == ranges ? end : starts[r + 1]; };

    if (check) {
        std::vector<LengthCheck> checks(ranges);
        parallel_for(ranges, parallel.threads, [&](std::size_t r, unsigned) {
            checks[r] = check_record_lengths(starts[r], range_end(r), limit);
        });
        std::size_t before = 1;  // the header
        for (const LengthCheck& c : checks) {
            if (c.first_too_long)
                return CsvReadError{too_long_text(before + *c.first_too_long, limit)};
            before += c.records;
        }
    }

    table.has_records = true;
    read_header(header, end, table);
    const std::size_t width = table.header.size();
    // One arena per thread, not per range: few large blocks, and few maps and
    // unmaps, which cost every thread of the process.
    std::vector<std::shared_ptr<RowHolder>> holders(std::max(1u, parallel.threads));
    for (auto& h : holders) h = make_holder(keep);
    std::vector<Rows> parts(ranges);
    parallel_for(ranges, parallel.threads, [&](std::size_t r, unsigned worker) {
        read_rows(starts[r], range_end(r), width, holders[worker], parts[r]);
    });
    std::size_t count = 0;
    for (const Rows& part : parts) count += part.size();
    table.rows.reserve(count);
    for (Rows& part : parts) {
        std::move(part.begin(), part.end(), std::back_inserter(table.rows));
        Rows().swap(part);
    }
    return table;
}

}  // namespace

CsvReadResult read_csv_in_place(std::span<char> text, std::shared_ptr<const void> keep,
                                std::size_t max_record_bytes, const Parallelism& parallel) {
    char* p = text.data();
    char* const end = p + text.size();
    // A byte-order mark left behind the one the decoder removed.
    if (text.size() >= 3 && std::string_view(p, 3) == "\xEF\xBB\xBF") p += 3;
    const std::size_t limit =
        max_record_bytes < largest_record_bytes ? max_record_bytes : largest_record_bytes;
    if (parallel.threads > 1) return read_csv_parallel(p, end, std::move(keep), limit, parallel);
    if (static_cast<std::size_t>(end - p) > limit) {
        if (auto number = check_record_lengths(p, end, limit).first_too_long)
            return CsvReadError{too_long_text(*number, limit)};
    }

    CsvTable table;
    p = skip_empty_lines(p, end);
    if (p == end) return table;
    table.has_records = true;
    char* const header = p;
    p = read_record(p, end, false, [](std::size_t, char*, char*) {}).next;
    read_header(header, end, table);
    read_rows(p, end, table.header.size(), make_holder(std::move(keep)), table.rows);
    return table;
}

}  // namespace mireldon

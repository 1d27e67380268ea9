#include "csv_io/csv_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The first ',', CR or LF at or after p, or end. Ordinary bytes are skipped
// sixteen at a time: most of a product list is long runs of them.
const char* find_field_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                                   _mm_cmpeq_epi8(v, lf));
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !ends_unquoted_field(*p)) ++p;
    return p;
}

char* find_field_end(char* p, char* end) {
    return const_cast<char*>(find_field_end(static_cast<const char*>(p), end));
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

// Finds the first record longer than the limit without changing a byte, so
// that a failed read leaves the text for the next decoding to try.
std::optional<std::string> check_record_lengths(char* p, char* end, std::size_t limit) {
    std::size_t number = 0;
    for (p = skip_empty_lines(p, end); p < end; p = skip_empty_lines(p, end)) {
        ++number;
        char* base = p;
        RecordEnd r = read_record(p, end, false, [](std::size_t, char*, char*) {});
        if (static_cast<std::size_t>(r.content_end - base) > limit) {
            return "レコード " + std::to_string(number) + " が大きすぎます（上限 " +
                   std::to_string(limit) + " バイト）";
        }
        p = r.next;
    }
    return std::nullopt;
}

}  // namespace

CsvReadResult read_csv_in_place(std::span<char> text, std::shared_ptr<const void> keep,
                                std::size_t max_record_bytes) {
    char* p = text.data();
    char* const end = p + text.size();
    // A byte-order mark left behind the one the decoder removed.
    if (text.size() >= 3 && std::string_view(p, 3) == "\xEF\xBB\xBF") p += 3;
    const std::size_t limit =
        max_record_bytes < kMaxRecordBytes ? max_record_bytes : kMaxRecordBytes;
    if (static_cast<std::size_t>(end - p) > limit) {
        if (auto error = check_record_lengths(p, end, limit)) {
            return CsvReadError{std::move(*error)};
        }
    }

    // The rows live in an arena that the text's holder and the arena share.
    struct Holder {
        std::shared_ptr<const void> text;
        RowArena arena;
    };
    auto holder = std::make_shared<Holder>();
    holder->text = std::move(keep);
    std::shared_ptr<const void> row_keep = holder;

    CsvTable table;
    p = skip_empty_lines(p, end);
    if (p == end) return table;
    table.has_records = true;

    p = read_record(p, end, true, [&](std::size_t, char* b, char* e) {
            table.header.emplace_back(b, static_cast<std::size_t>(e - b));
        }).next;
    const std::size_t width = table.header.size();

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
        table.rows.push_back(Row::view_into(
            row_keep, base, std::span<const Row::Span>(spans.data(), stored), &holder->arena));
        p = r.next;
    }

    // Every record has a field, but a header without one would leave the table
    // with no column at all; it gets one name so the grid has something to show.
    if (table.header.empty()) table.header.emplace_back(kEmptyHeaderName);
    return table;
}

}  // namespace mireldon

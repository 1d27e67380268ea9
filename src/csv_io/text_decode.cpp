/*
 * Turns file bytes into UTF-8 text for decode_as: a byte-order mark or the candidate picks the
 * decoder, UTF-8 is only validated and then viewed in place, UTF-16 is transcoded here and
 * Shift_JIS is handed to shift_jis_decode. UTF-16 is decoded in runs bounded by decode_run_end,
 * each followed by release_consumed, so input pages can go back while the output grows. The
 * threaded utf8_valid cuts the input at character starts and checks each piece with the one-thread
 * version, sharing a single failure flag.
 */
#include "csv_io/text_decode.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "csv_io/decode_chunks.h"
#include "csv_io/shift_jis.h"
#include "model/lossy_text.h"

namespace mireldon {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

enum class Utf16Order { Little, Big };
enum class Decoder { Utf8, Utf16Le, Utf16Be, ShiftJis };

// Writes c as 1 to 4 UTF-8 bytes and returns the position after them; c must be a scalar value
// below 0x110000, which the UTF-16 decoder keeps by rejecting lone surrogates.
char* put_utf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

// Decodes the units of s[i, end) into p; a surrogate pair may run past `end` but not past
// `size`. Returns false at an unpaired surrogate.
bool utf16_run(const unsigned char* s, Utf16Order order, std::size_t& i_io, std::size_t end,
               std::size_t size, char*& p_io) {
    auto unit = [&](std::size_t at) -> char32_t {
        // Two bytes per unit in the given byte order; at + 1 stays inside the input because the
        // size is even and every unit starts at an even offset.
        return order == Utf16Order::Little ? s[at] | s[at + 1] << 8 : s[at] << 8 | s[at + 1];
    };
    std::size_t i = i_io;
    char* p = p_io;
    bool ok = true;
    while (i < end) {
        char32_t c = unit(i);
        i += 2;
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate needs a low one next: with no unit left, or for a lone low
            // surrogate (c above 0xDBFF), low stays 0 and fails the range test.
            char32_t low = c <= 0xDBFF && i < size ? unit(i) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                ok = false;
                break;
            }
            // E.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        p = put_utf8(p, c);
    }
    // Position and output are written back on failure too, so the caller's resize keeps the text
    // decoded before the bad unit.
    i_io = i;
    p_io = p;
    return ok;
}

// Decodes `in` into the empty `out`.
bool utf16_decode(std::string_view in, Utf16Order order, BigBuffer& out, BigBuffer* free_input) {
    // An odd trailing byte is malformed; finding it first spares decoding the rest.
    if (in.size() % 2 != 0) return false;
    if (in.empty()) return true;
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t size = in.size();
    // A unit gives at most 3 bytes of UTF-8 and a pair of units 4.
    out.reserve(size / 2 * 3);
    // Output goes through a raw pointer into the reserved room, and its length is set once at the
    // end by resize.
    char* const base = out.data();
    char* p = base;
    std::size_t i = 0;
    bool ok = true;
    while (ok && i < size) {
        // A run stops near decode_run_end, but a surrogate pair straddling that end is finished in
        // the same run, so the next run starts on a unit after it.
        ok = utf16_run(s, order, i, decode_run_end(i, size, free_input), size, p);
        release_consumed(free_input, in, i);
    }
    out.resize(static_cast<std::size_t>(p - base));
    return ok;
}

bool starts_with(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

bool utf8_valid(std::string_view bytes) { return utf8_valid_prefix(bytes) == bytes.size(); }

bool utf8_valid(std::string_view bytes, const Parallelism& parallel) {
    if (parallel.threads <= 1) return utf8_valid(bytes);
    // Pieces start at a byte that is not a continuation byte, so each holds whole
    // characters exactly when the text is well-formed; four continuation bytes in a
    // row never are.
    const std::size_t chunk = chunk_or(parallel, decode_chunk);
    std::vector<std::size_t> starts{0};
    for (std::size_t at = chunk; at < bytes.size(); at += chunk) {
        // Moves the cut past at most three continuation bytes so a piece starts on a lead or ASCII
        // byte; e.g. with a chunk of 4096 and continuation bytes at 4096 and 4097, the piece
        // starts at 4098.
        std::size_t b = at;
        while (b < bytes.size() && b < at + 4 &&
               is_continuation(static_cast<unsigned char>(bytes[b])))
            ++b;
        if (b == at + 4) return false;
        // A cut that does not move past the last start, or that lands on the end, would make an
        // empty or repeated piece, so it is dropped.
        if (b > starts.back() && b < bytes.size()) starts.push_back(b);
    }
    starts.push_back(bytes.size());
    std::atomic<bool> malformed{false};
    parallel_for(starts.size() - 1, parallel.threads, [&](std::size_t k, unsigned) {
        // Pieces after a failure skip their check; the flag only goes from false to true, so
        // relaxed order suffices for the value read after parallel_for returns.
        if (malformed.load(std::memory_order_relaxed)) return;
        if (!utf8_valid(bytes.substr(starts[k], starts[k + 1] - starts[k])))
            malformed.store(true, std::memory_order_relaxed);
    });
    return !malformed;
}

std::optional<DecodedText> decode_as(std::string_view bytes, FileEncoding candidate,
                                     BigBuffer* free_input, const Parallelism& parallel) {
    // Any candidate other than UTF-8 is read as Shift_JIS unless a mark overrides it.
    Decoder decoder = candidate == FileEncoding::Utf8 ? Decoder::Utf8 : Decoder::ShiftJis;
    std::string_view rest = bytes;
    // The three marks differ in their first byte, so at most one matches; only the mark itself is
    // cut from the text.
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        decoder = Decoder::Utf8;
        rest = bytes.substr(3);
    } else if (starts_with(bytes, "\xFE\xFF")) {
        decoder = Decoder::Utf16Be;
        rest = bytes.substr(2);
    } else if (starts_with(bytes, "\xFF\xFE")) {
        decoder = Decoder::Utf16Le;
        rest = bytes.substr(2);
    }

    std::optional<DecodedText> result(std::in_place);
    bool ok = false;
    switch (decoder) {
        case Decoder::Utf8:
            if (!utf8_valid(rest, parallel)) return std::nullopt;
            result->text = rest;  // checked in place: no copy of a large file
            return result;
        case Decoder::Utf16Le:
            ok = utf16_decode(rest, Utf16Order::Little, result->owned, free_input);
            break;
        case Decoder::Utf16Be:
            ok = utf16_decode(rest, Utf16Order::Big, result->owned, free_input);
            break;
        case Decoder::ShiftJis:
            ok = shift_jis_decode(rest, result->owned, free_input, parallel);
            break;
    }
    if (!ok) return std::nullopt;
    // The text views owned only now, after the decoder has finished writing it.
    result->text = result->owned.view();
    return result;
}

}  // namespace mireldon

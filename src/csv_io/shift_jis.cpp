#include "csv_io/shift_jis.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv_io/decode_chunks.h"

namespace mireldon {

namespace {

// One character's UTF-8 bytes, padded to four bytes so that it is copied in one store.
struct Utf8Seq {
    char bytes[3];
    std::uint8_t len;  // 0: no character
};
static_assert(sizeof(Utf8Seq) == 4);

constexpr bool is_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr unsigned lead_row(unsigned b) { return b < 0xA0 ? b - 0x81 : b - 0xC1; }
constexpr bool is_trail(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
constexpr unsigned lead_rows = 60;

// Rows F0-F9 (pointers 8836 to 10715) are the user-defined area, decoded to the
// private-use code points U+E000 to U+E757 by rule, not by table.
constexpr unsigned eudc_first = 8836;
constexpr unsigned eudc_last = 10715;

Utf8Seq utf8_of(char32_t c) {
    Utf8Seq s{};
    if (c < 0x80) {
        s.bytes[0] = static_cast<char>(c);
        s.len = 1;
    } else if (c < 0x800) {
        s.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        s.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        s.len = 2;
    } else {
        s.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        s.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        s.len = 3;
    }
    return s;
}

class Cp932Converter {
  public:
    Cp932Converter() {
        UErrorCode err = U_ZERO_ERROR;
        cnv_ = ucnv_open("windows-31j", &err);
        if (U_FAILURE(err))
            throw std::runtime_error(std::string("ICU windows-31j: ") + u_errorName(err));
        // Report unmappable input instead of substituting, in both directions.
        ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) {
            ucnv_close(cnv_);
            throw std::runtime_error(std::string("ICU windows-31j: ") + u_errorName(err));
        }
    }
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;
    ~Cp932Converter() { ucnv_close(cnv_); }

    // The one BMP character that `n` bytes decode to, or 0 when they are not one character.
    char32_t decode(const char* bytes, int n) {
        UChar out[4];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetToUnicode(cnv_);
        int32_t len = ucnv_toUChars(cnv_, out, 4, bytes, n, &err);
        return U_SUCCESS(err) && len == 1 ? out[0] : 0;
    }

    // The bytes of one BMP character packed as in EncodeTable, or 0 when unmappable.
    std::uint16_t encode(char16_t c) {
        UChar in[1] = {c};
        char out[4];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(cnv_);
        int32_t len = ucnv_fromUChars(cnv_, out, 4, in, 1, &err);
        if (U_FAILURE(err)) return 0;
        auto b0 = static_cast<unsigned char>(out[0]);
        if (len == 1) return b0;
        if (len == 2)
            return static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
        return 0;
    }

  private:
    UConverter* cnv_ = nullptr;
};

struct DecodeTable {
    std::array<Utf8Seq, 256> single{};            // len 0 for lead bytes and invalid bytes
    std::array<Utf8Seq, lead_rows * 256> pair{};  // [lead_row * 256 + trail]

    DecodeTable() {
        Cp932Converter cnv;
        for (unsigned b = 0; b < 256; ++b) {
            if (is_lead(b)) continue;
            char byte = static_cast<char>(b);
            if (char32_t c = cnv.decode(&byte, 1); c != 0 || b == 0) single[b] = utf8_of(c);
        }
        // ICU swaps the controls 1A, 1C and 7F (the PC's old screen mapping) and has no 80.
        for (unsigned b : {0x1Au, 0x1Cu, 0x7Fu, 0x80u}) single[b] = utf8_of(b);

        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!is_lead(lead)) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!is_trail(trail)) continue;
                unsigned pointer = lead_row(lead) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
                char32_t c;
                if (pointer >= eudc_first && pointer <= eudc_last) {
                    c = 0xE000 + pointer - eudc_first;
                } else {
                    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    c = cnv.decode(bytes, 2);
                }
                if (c != 0) pair[lead_row(lead) * 256 + trail] = utf8_of(c);
            }
        }
    }
};

// Per BMP code point: 0 unmappable, below 0x100 one byte, else lead << 8 | trail.
struct EncodeTable {
    std::array<std::uint16_t, 0x10000> bytes{};

    EncodeTable() {
        Cp932Converter cnv;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            bytes[c] = cnv.encode(static_cast<char16_t>(c));
        }
        // Where the browsers' encoder differs from the code page's: U+0080 is kept, the yen
        // sign and overline fall back to the ASCII bytes they replace on Japanese systems,
        // the minus sign becomes the full-width hyphen-minus, and the user-defined area and
        // the Apple extension U+F86F have no bytes.
        bytes[0x0080] = 0x80;
        bytes[0x00A5] = 0x5C;
        bytes[0x203E] = 0x7E;
        bytes[0x2212] = 0x817C;
        for (char32_t c = 0xE000; c <= 0xE757; ++c) bytes[c] = 0;
        bytes[0xF86F] = 0;
        // Input methods and web pages on Linux give the JIS forms of these characters; files
        // from Windows hold them as the bytes of their full-width look-alikes, so they are
        // written as those rather than lost (they read back as U+FF5E, U+2015, U+2225,
        // U+FFE0, U+FFE1 and U+FFE2).
        bytes[0x301C] = 0x8160;  // wave dash
        bytes[0x2014] = 0x815C;  // em dash
        bytes[0x2016] = 0x8161;  // double vertical line
        bytes[0x00A2] = 0x8191;  // cent sign
        bytes[0x00A3] = 0x8192;  // pound sign
        bytes[0x00AC] = 0x81CA;  // not sign
    }
};

const DecodeTable& decode_table() {
    static const DecodeTable table;
    return table;
}

const EncodeTable& encode_table() {
    static const EncodeTable table;
    return table;
}

// Where decoded characters go.
struct WriteOut {
    char* p;
    char* limit;  // no byte is stored at or past it
    void word(const void* w) { std::memcpy(p, w, 8); }
    void advance(std::size_t n) { p += n; }
    void byte(char b) { *p++ = b; }
    void seq(const Utf8Seq* s) {
        // One four-byte store, except where the padding would pass the limit.
        std::memcpy(p, s, limit - p >= 4 ? 4 : s->len);
        p += s->len;
    }
};

// Decodes s[i, end) into `out`; a pair may read one byte past `end` but not past `size`.
// Returns false at malformed input; `i` is left where decoding stopped.
// The eight-byte store of an ASCII word stays inside what those eight input bytes and
// the ones after them decode to, since no byte decodes to nothing.
bool decode_run(const DecodeTable& t, const unsigned char* s, std::size_t& i_io, std::size_t end,
                std::size_t size, WriteOut& out) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = i_io;
    auto stop = [&](bool ok) {
        i_io = i;
        return ok;
    };
    while (i < end) {
        // Product lists are mostly ASCII markup: copy it eight bytes at a time, and up to
        // the first non-ASCII byte of the last word.
        while (end - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            out.word(&w);
            if (std::uint64_t high = w & high_bits) {
                std::size_t ascii = static_cast<std::size_t>(
                    (std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                : std::countl_zero(high)) /
                    8);
                out.advance(ascii);
                i += ascii;
                break;
            }
            out.advance(8);
            i += 8;
        }
        // Then Japanese text: character by character up to the next ASCII byte.
        while (i < end) {
            unsigned b = s[i];
            if (b < 0x80) {
                if (end - i >= 8) break;  // back to whole words
                out.byte(static_cast<char>(b));
                ++i;
                continue;
            }
            const Utf8Seq* seq = &t.single[b];
            if (seq->len == 0) {
                if (!is_lead(b) || i + 1 >= size) return stop(false);
                seq = &t.pair[lead_row(b) * 256 + s[i + 1]];
                if (seq->len == 0) return stop(false);
                ++i;
            }
            out.seq(seq);
            ++i;
        }
    }
    return stop(true);
}

// Bytes of UTF-8 that `n` bytes can decode to: a half-width katakana byte becomes 3.
constexpr std::size_t max_decoded_size(std::size_t n) { return 3 * n; }

// Piece ends for a decoding in pieces: each piece but the last ends just after a
// line feed, which is never a trail byte, so every piece starts a character.
std::vector<std::size_t> piece_ends(std::string_view in, std::size_t chunk) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    while (at < in.size()) {
        std::size_t want = std::min(in.size(), at + chunk);
        std::size_t lf = want >= in.size() ? std::string_view::npos : in.find('\n', want - 1);
        at = lf == std::string_view::npos ? in.size() : lf + 1;
        ends.push_back(at);
    }
    return ends;
}

// Input per piece of a decoding on several threads: small enough that a piece's text is
// still in the cache when it is copied into place.
constexpr std::size_t decode_piece_bytes = std::size_t{1} << 20;

// One piece of a decoding on several threads.
struct Piece {
    bool decoded = false;
    bool ok = true;
    std::size_t len = 0;                 // bytes of text, up to a malformed byte when !ok
    std::unique_ptr<BigBuffer> scratch;  // where the text waits for its place; null: in place
};

// Decodes `in` in pieces split after line feeds, each piece once. A piece whose place in
// `out` is known when it starts (every piece before it is decoded) is decoded there;
// any other into a scratch buffer, copied into place by whichever thread learns the
// place. Pieces are placed in order and placing stops after the first malformed one, so
// `out` ends as one pass leaves it, malformed input included.
bool decode_in_pieces(const DecodeTable& table, std::string_view in, BigBuffer& out,
                      BigBuffer* free_input, const Parallelism& parallel) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t chunk = chunk_or(parallel, decode_piece_bytes);
    const std::vector<std::size_t> ends = piece_ends(in, chunk);
    const std::size_t n = ends.size();
    auto begin_of = [&](std::size_t k) { return k == 0 ? 0 : ends[k - 1]; };
    const std::size_t start = out.size();
    // Address space only, as in one pass; the slack takes the padding of the last store.
    out.reserve(start + max_decoded_size(in.size()) + 4);
    char* const base = out.data();
    char* const limit = base + out.capacity();

    // Scratch text is held twice until it is copied: a large piece, or one more piece when
    // a thirty-second of the input waits behind a slow one, waits for its place instead.
    const std::size_t max_scratch_input = 4 * chunk;
    const std::size_t max_scratch =
        std::max<std::size_t>(2 * std::size_t{parallel.threads}, in.size() / 32 / chunk);

    std::mutex mutex;
    std::condition_variable placed_changed;
    std::vector<Piece> pieces(n);
    std::vector<std::size_t> at(n);  // where each placed piece's text begins
    std::size_t placed = 0;          // pieces [0, placed) have their place
    std::size_t next_at = start;     // where piece `placed` begins
    bool stopped = false;            // a malformed piece was placed
    std::size_t malformed = n;       // the first malformed piece found so far
    bool abandoned = false;          // a task failed: the others end soon
    std::size_t scratch_in_use = 0;
    std::vector<std::unique_ptr<BigBuffer>> spare;
    std::vector<std::size_t> to_copy;  // placed pieces still in their scratch buffer
    std::size_t released = 0;          // input below this was given back

    auto decode_piece = [&](std::size_t k) {
        std::unique_lock lock(mutex);
        if (k > malformed || abandoned) return;
        const std::size_t piece_size = ends[k] - begin_of(k);
        if (placed != k && (piece_size > max_scratch_input || scratch_in_use >= max_scratch)) {
            placed_changed.wait(lock, [&] { return placed == k || stopped || abandoned; });
            if (stopped || abandoned) return;
        }
        std::unique_ptr<BigBuffer> scratch;
        char* dest = base + next_at;
        if (placed != k) {
            if (!spare.empty()) {
                scratch = std::move(spare.back());
                spare.pop_back();
            } else {
                scratch = std::make_unique<BigBuffer>();
            }
            ++scratch_in_use;
        }
        lock.unlock();

        // In place, the padding of a four-byte store may pass the piece's end: the next
        // piece is written there only after this one is placed.
        WriteOut w{dest, limit};
        if (scratch) {
            scratch->reserve(max_decoded_size(piece_size) + 8);
            w = {scratch->data(), scratch->data() + scratch->capacity()};
            dest = scratch->data();
        }
        std::size_t i = begin_of(k);
        const bool ok = decode_run(table, s, i, ends[k], ends[k], w);

        lock.lock();
        Piece& piece = pieces[k];
        piece.decoded = true;
        piece.ok = ok;
        piece.len = static_cast<std::size_t>(w.p - dest);
        piece.scratch = std::move(scratch);
        if (!ok) malformed = std::min(malformed, k);
        const std::size_t placed_before = placed;
        while (!stopped && placed < n && pieces[placed].decoded) {
            Piece& p = pieces[placed];
            at[placed] = next_at;
            next_at += p.len;
            if (p.scratch) to_copy.push_back(placed);
            stopped = !p.ok;
            ++placed;
        }
        if (placed == placed_before) return;
        placed_changed.notify_all();
        // The input of the placed pieces is not read again.
        const std::size_t consumed = placed == n ? in.size() : begin_of(placed);
        if (consumed > released) {
            released = consumed;
            lock.unlock();
            release_consumed(free_input, in, consumed);
            lock.lock();
        }
        while (!to_copy.empty()) {
            const std::size_t j = to_copy.back();
            to_copy.pop_back();
            std::unique_ptr<BigBuffer> text = std::move(pieces[j].scratch);
            lock.unlock();
            std::memcpy(base + at[j], text->data(), pieces[j].len);
            lock.lock();
            spare.push_back(std::move(text));
            --scratch_in_use;
        }
    };
    parallel_for(n, parallel.threads, [&](std::size_t k, unsigned) {
        try {
            decode_piece(k);
        } catch (...) {
            std::lock_guard lock(mutex);
            abandoned = true;
            placed_changed.notify_all();
            throw;
        }
    });
    out.resize(next_at);
    return !stopped;
}

}  // namespace

bool shift_jis_decode(std::string_view in, BigBuffer& out, BigBuffer* free_input,
                      const Parallelism& parallel) {
    if (in.empty()) return true;
    const DecodeTable& table = decode_table();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t size = in.size();
    const std::size_t start = out.size();
    if (parallel.threads > 1) return decode_in_pieces(table, in, out, free_input, parallel);
    // Address space only: the pages are touched as the text is written. The slack takes
    // the padding of the last four-byte store.
    out.reserve(start + max_decoded_size(size) + 4);
    char* const base = out.data();
    WriteOut w{base + start, base + out.capacity()};
    std::size_t i = 0;
    bool ok = true;
    while (ok && i < size) {
        ok = decode_run(table, s, i, decode_run_end(i, size, free_input), size, w);
        release_consumed(free_input, in, i);
    }
    out.resize(static_cast<std::size_t>(w.p - base));
    return ok;
}

int shift_jis_encode(char32_t c, unsigned char out[2]) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c >= 0x10000) return 0;
    std::uint16_t b = encode_table().bytes[c];
    if (b == 0) return 0;
    if (b < 0x100) {
        out[0] = static_cast<unsigned char>(b);
        return 1;
    }
    out[0] = static_cast<unsigned char>(b >> 8);
    out[1] = static_cast<unsigned char>(b & 0xFF);
    return 2;
}

}  // namespace mireldon

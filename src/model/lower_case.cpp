/*
 * Lowers UTF-8 text by copying it into a caller's buffer: ASCII runs go eight bytes at a time
 * through word arithmetic, and other code points through a two-level table built from ICU on first
 * use. The table holds the lowered bytes of each code point that changes. Capital sigma is the
 * only case this code settles by context, looking past case-ignorable code points on both sides.
 * The same build records, for each code point of a lowered form, the code points that lower to it,
 * which lower_case_sources answers from.
 */
#include "model/lower_case.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "model/utf8_scan.h"

namespace mireldon {

namespace {

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t final_sigma = 0x03C2;

// The lowered form of one code point; size 0 when it lowers to itself.
struct Lowered {
    std::uint8_t size = 0;
    char bytes[4] = {};
};

// 128 code points per block, so block_of has (0x10FFFF >> 7) + 1 = 8704 entries.
constexpr std::size_t block_bits = 7;
constexpr std::size_t block_size = std::size_t{1} << block_bits;
using Block = std::array<Lowered, block_size>;

struct LowerTables {
    // Per block of 128 code points, its index in `blocks`; block 0 is all "itself".
    std::vector<std::uint16_t> block_of;
    std::vector<Block> blocks;
    // (code point in a lowered form, code point that lowers to it), sorted.
    std::vector<std::pair<char32_t, char32_t>> sources;

    // No range check: c must be at most 0x10FFFF. For U+00C9, block_of[1] is looked up, then entry
    // 0x49 of that block.
    const Lowered& at(char32_t c) const {
        return blocks[block_of[c >> block_bits]][c & (block_size - 1)];
    }
};

// ICU's full lower-case mapping of one code point standing alone, in the root locale.
std::u32string icu_lower_alone(char32_t c) {
    UChar src[2];
    int32_t src_len = 0;
    U16_APPEND_UNSAFE(src, src_len, c);
    // Eight UTF-16 units; a mapping that needs more makes ICU report an overflow error, which
    // throws below.
    UChar dest[8];
    UErrorCode err = U_ZERO_ERROR;
    // The empty locale name selects the root locale, so no language-specific rules apply.
    const int32_t n = u_strToLower(dest, 8, src, src_len, "", &err);
    if (U_FAILURE(err)) throw std::runtime_error("u_strToLower failed");
    std::u32string out;
    for (int32_t i = 0; i < n;) {
        UChar32 d;
        U16_NEXT(dest, i, n, d);
        out += static_cast<char32_t>(d);
    }
    return out;
}

LowerTables build_tables() {
    LowerTables t;
    t.block_of.assign((0x10FFFF >> block_bits) + 1, 0);
    // Block 0 is created first and never written, so every block_of entry left at 0 reads as
    // "lowers to itself".
    t.blocks.emplace_back();
    UErrorCode err = U_ZERO_ERROR;
    // Only code points that change when lowercased can have a mapping; the rest are
    // themselves, which keeps building the table to a few thousand ICU calls.
    const USet* changing = u_getBinaryPropertySet(UCHAR_CHANGES_WHEN_LOWERCASED, &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU property set unavailable");
    const int32_t ranges = uset_getRangeCount(changing);
    for (int32_t r = 0; r < ranges; ++r) {
        UChar32 first = 0, last = 0;
        err = U_ZERO_ERROR;
        uset_getItem(changing, r, &first, &last, nullptr, 0, &err);
        for (UChar32 c = first; c <= last; ++c) {
            const std::u32string lowered = icu_lower_alone(static_cast<char32_t>(c));
            // A code point in the changing set may still lower to itself when it stands alone; it
            // then keeps no entry.
            if (lowered == std::u32string(1, static_cast<char32_t>(c))) continue;
            std::string bytes;
            for (char32_t d : lowered) {
                append_utf8(bytes, d);
                // Each code point of the lowered form gets c as a source, so U+0130 becomes a
                // source of both i and U+0307.
                t.sources.emplace_back(d, static_cast<char32_t>(c));
            }
            // Lowered holds at most four bytes; a longer form would not fit its entry.
            if (bytes.size() > 4) throw std::runtime_error("lowered form longer than expected");
            std::uint16_t& block = t.block_of[static_cast<std::size_t>(c) >> block_bits];
            if (block == 0) {
                // A block gets its own storage only when its first changing code point is met; the
                // index must fit 16 bits.
                block = static_cast<std::uint16_t>(t.blocks.size());
                t.blocks.emplace_back();
            }
            Lowered& e = t.blocks[block][static_cast<std::size_t>(c) & (block_size - 1)];
            e.size = static_cast<std::uint8_t>(bytes.size());
            std::memcpy(e.bytes, bytes.data(), bytes.size());
        }
    }
    // The one context-dependent mapping of the root locale.
    t.sources.emplace_back(final_sigma, capital_sigma);
    std::sort(t.sources.begin(), t.sources.end());
    // Sorting lets lower_case_sources binary-search by the lowered code point; unique drops
    // repeated pairs.
    t.sources.erase(std::unique(t.sources.begin(), t.sources.end()), t.sources.end());
    return t;
}

const LowerTables& tables() {
    // Built once on the first call; C++ makes that first initialization thread-safe.
    static const LowerTables t = build_tables();
    return t;
}

// ICU's order of tests in the Final_Sigma context: case-ignorable first, then cased.
enum class CaseKind { Ignorable, Cased, Other };

CaseKind case_kind(CodePointAt c) {
    // An ill-formed byte is neither ignorable nor cased, so it ends a context scan.
    if (c.cp == ill_formed) return CaseKind::Other;
    const auto cp = static_cast<UChar32>(c.cp);
    if (u_hasBinaryProperty(cp, UCHAR_CASE_IGNORABLE)) return CaseKind::Ignorable;
    if (u_hasBinaryProperty(cp, UCHAR_CASED)) return CaseKind::Cased;
    return CaseKind::Other;
}

// Skips case-ignorable code points from i; the first other one decides. Reaching the end gives
// false.
bool cased_letter_follows(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const CodePointAt c = decode_utf8(s, i);
        const CaseKind k = case_kind(c);
        if (k != CaseKind::Ignorable) return k == CaseKind::Cased;
        i += c.size;
    }
    return false;
}

// The mirror of cased_letter_follows, walking backwards from `end`.
bool cased_letter_precedes(std::string_view s, std::size_t end) {
    while (end > 0) {
        const CodePointAt c = decode_utf8_before(s, end);
        const CaseKind k = case_kind(c);
        if (k != CaseKind::Ignorable) return k == CaseKind::Cased;
        end -= c.size;
    }
    return false;
}

// Lowers eight ASCII bytes at once: adds 0x20 to each byte from 'A' to 'Z'.
std::uint64_t lower_ascii8(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    // Needs every byte below 0x80, so no sum carries into the next byte. For 'A' (0x41), 0x41 +
    // 0x3F = 0x80 sets the top bit; 0x41 + 0x25 = 0x66 leaves it clear, so the byte counts as a
    // capital. For '[' (0x5B), 0x5B + 0x25 = 0x80 marks it as above 'Z'.
    const std::uint64_t at_least_a = w + ones * (0x80 - 'A');
    const std::uint64_t above_z = w + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = at_least_a & ~above_z & (ones * 0x80);
    // Shifting 0x80 right by two gives 0x20, which a capital lacks, so OR adds it.
    return w | (upper >> 2);
}

char lower_ascii(unsigned char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b); }

}  // namespace

std::size_t lower_case_into(std::string_view utf8, char* out) {
    const LowerTables& t = tables();
    const char* s = utf8.data();
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    char* o = out;
    while (i < n) {
        // Any byte with its top bit set stops the word loop; that byte then goes through decoding
        // below.
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ull) break;
            w = lower_ascii8(w);
            std::memcpy(o, &w, 8);
            o += 8;
            i += 8;
        }
        if (i == n) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *o++ = lower_ascii(b);
            ++i;
            continue;
        }
        const CodePointAt c = decode_utf8(utf8, i);
        // Ill-formed bytes have no entry and are copied as they are.
        const Lowered* e = c.cp == ill_formed ? nullptr : &t.at(c.cp);
        // Unchanged code points are copied; capital sigma turns into U+03C2 only when no cased
        // letter follows it and one precedes it; every other entry is written from the table.
        if (e == nullptr || e->size == 0) {
            std::memcpy(o, s + i, c.size);
            o += c.size;
        } else if (c.cp == capital_sigma && !cased_letter_follows(utf8, i + c.size) &&
                   cased_letter_precedes(utf8, i)) {
            *o++ = '\xCF';
            *o++ = '\x82';
        } else {
            std::memcpy(o, e->bytes, e->size);
            o += e->size;
        }
        i += c.size;
    }
    return static_cast<std::size_t>(o - out);
}

std::string lower_case_full(std::string_view utf8) {
    // Sized for the worst case first, then shrunk to the bytes actually written.
    std::string out(max_lower_case_size(utf8.size()), '\0');
    out.resize(lower_case_into(utf8, out.data()));
    return out;
}

std::vector<char32_t> lower_case_sources(char32_t c) {
    const LowerTables& t = tables();
    std::vector<char32_t> out;
    // c itself is a source only when it is a Unicode scalar value that lowers to itself; this test
    // also keeps t.at from reading past block_of.
    if (c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && t.at(c).size == 0) out.push_back(c);
    // {c, 0} sorts before every pair whose first is c, so the loop below sees all of them. For 'k'
    // the result is {U+004B, U+006B, U+212A}.
    auto it = std::lower_bound(t.sources.begin(), t.sources.end(), std::pair{c, char32_t{0}});
    for (; it != t.sources.end() && it->first == c; ++it) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace mireldon

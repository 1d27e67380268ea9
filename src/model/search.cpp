#include "model/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/shown_rows.h"
#include "model/text_space.h"
#include "model/utf8_scan.h"

namespace mireldon {

namespace {

constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
    return t;
}();

unsigned char fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

bool is_small_ascii_letter(char32_t c) { return c >= 'a' && c <= 'z'; }

bool fits_at(const char* p, std::string_view needle) {
    for (std::size_t j = 0; j < needle.size(); ++j)
        if (fold(p[j]) != static_cast<unsigned char>(needle[j])) return false;
    return true;
}

#if defined(__SSE2__)
struct Probe {
    __m128i first, last, or_first, or_last;  // OR-ing 0x20 makes a capital a small letter
    std::size_t last_at;
};

Probe probe_for(std::string_view needle) {
    auto or_mask = [](char c) {
        return _mm_set1_epi8(is_small_ascii_letter(static_cast<unsigned char>(c)) ? 0x20 : 0);
    };
    return {_mm_set1_epi8(needle.front()), _mm_set1_epi8(needle.back()), or_mask(needle.front()),
            or_mask(needle.back()), needle.size() - 1};
}

// Checks every start before the returned `done` for all K needles; the index of a needle
// found, or -1.
template <std::size_t K>
int scan_blocks(std::string_view hay, const std::string* needles, std::size_t longest,
                std::size_t& done) {
    std::array<Probe, K> probes;
    for (std::size_t k = 0; k < K; ++k) probes[k] = probe_for(needles[k]);
    const char* h = hay.data();
    const std::size_t end = hay.size() - longest + 1;  // every needle fits from below end
    std::size_t i = 0;
    for (; i + 16 <= end; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        unsigned masks[K];
        unsigned any = 0;
        for (std::size_t k = 0; k < K; ++k) {
            const Probe& p = probes[k];
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + p.last_at));
            const __m128i fit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, p.or_first), p.first),
                                              _mm_cmpeq_epi8(_mm_or_si128(b, p.or_last), p.last));
            masks[k] = static_cast<unsigned>(_mm_movemask_epi8(fit));
            any |= masks[k];
        }
        if (any == 0) continue;
        for (std::size_t k = 0; k < K; ++k)
            for (unsigned m = masks[k]; m != 0; m &= m - 1)
                if (fits_at(h + i + std::countr_zero(m), needles[k])) {
                    done = i;
                    return static_cast<int>(k);
                }
    }
    done = i;
    return -1;
}
#endif

// Looks for several short needles (each non-empty, without ASCII capitals) at once, with
// the ASCII capitals of `hay` taken as small letters; the index of one that occurs, or -1.
// Candidates are the places where the first and the last byte of a needle both fit,
// sixteen places at a time.
int find_any_folded(std::string_view hay, const std::vector<std::string>& needles) {
    std::size_t longest = 0;
    for (const std::string& n : needles) longest = std::max(longest, n.size());
    std::size_t done = 0;
#if defined(__SSE2__)
    if (longest <= hay.size()) {
        int found = -1;
        switch (needles.size()) {
            case 1:
                found = scan_blocks<1>(hay, needles.data(), longest, done);
                break;
            case 2:
                found = scan_blocks<2>(hay, needles.data(), longest, done);
                break;
            case 3:
                found = scan_blocks<3>(hay, needles.data(), longest, done);
                break;
            case 4:
                found = scan_blocks<4>(hay, needles.data(), longest, done);
                break;
            default:
                break;
        }
        if (found >= 0) return found;
    }
#endif
    for (std::size_t k = 0; k < needles.size(); ++k) {
        const std::string& n = needles[k];
        if (n.size() > hay.size()) continue;
        const auto first = static_cast<unsigned char>(n.front());
        const auto last = static_cast<unsigned char>(n.back());
        for (std::size_t i = done; i + n.size() <= hay.size(); ++i)
            if (fold(hay[i]) == first && fold(hay[i + n.size() - 1]) == last &&
                fits_at(hay.data() + i, n))
                return static_cast<int>(k);
    }
    return -1;
}

void add_unique(std::vector<std::string>& list, std::string s) {
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

// One lowered query matched against many cells. Most cells are decided by a scan of their
// own bytes; only cells that may hold the query are lowered (into a reused buffer).
//
// A code point of the query is "plain" when the only text that lowers to it is itself, or
// when it is a small ASCII letter (which its capital also gives). A run of plain code points
// lies in a lowered cell exactly when it lies in the cell with ASCII capitals folded, unless
// the cell holds one of the few other code points that lower to such a letter (U+0130 gives
// i, U+212A gives k): those "escapes" send the cell to the full lowering.
class CellMatcher {
  public:
    explicit CellMatcher(std::string needle) : needle_(std::move(needle)), whole_{needle_} {
        for (std::size_t i = 0; i < needle_.size();) {
            const CodePointAt c = decode_utf8(needle_, i);
            if (c.cp == kIllFormed) return;  // no shortcut: lower and search every cell
            const std::vector<char32_t> sources = lower_case_sources(c.cp);
            const bool plain =
                is_small_ascii_letter(c.cp) || (sources.size() == 1 && sources[0] == c.cp);
            pieces_.push_back({i, c.size, c.cp, plain});
            i += c.size;
        }
        // The longest run of plain code points, and the other code point with fewest sources.
        std::size_t run_from = 0, run_to = 0, run_bytes = 0;
        std::vector<char32_t> anchor_sources;
        for (std::size_t k = 0; k < pieces_.size();) {
            if (!pieces_[k].plain) {
                std::vector<char32_t> s = lower_case_sources(pieces_[k].cp);
                if (!s.empty() && (anchor_sources.empty() || s.size() < anchor_sources.size()))
                    anchor_sources = std::move(s);
                ++k;
                continue;
            }
            std::size_t e = k;
            while (e < pieces_.size() && pieces_[e].plain) ++e;
            const std::size_t bytes = pieces_[e - 1].at + pieces_[e - 1].size - pieces_[k].at;
            if (bytes > run_bytes) run_from = k, run_to = e, run_bytes = bytes;
            k = e;
        }
        gated_ = true;
        if (run_bytes == needle_.size()) {
            key_is_needle_ = true;
            keys_.push_back(needle_);
            for (std::string& e : escapes_of(0, pieces_.size())) add_unique(keys_, std::move(e));
        } else if (run_bytes >= 3 || (run_bytes > 0 && anchor_sources.empty())) {
            keys_.push_back(needle_.substr(pieces_[run_from].at, run_bytes));
            for (std::string& e : escapes_of(run_from, run_to)) add_unique(keys_, std::move(e));
        } else if (!anchor_sources.empty()) {
            for (char32_t s : anchor_sources) {
                std::string key = utf8_of(s);
                for (char& ch : key) ch = static_cast<char>(fold(ch));
                add_unique(keys_, std::move(key));
            }
        } else {
            gated_ = false;
        }
    }

    bool matches(std::string_view cell) {
        if (gated_) {
            const int key = find_any_folded(cell, keys_);
            if (key < 0) return false;
            if (key == 0 && key_is_needle_) return true;
        }
        if (scratch_.size() < max_lower_case_size(cell.size()))
            scratch_.resize(max_lower_case_size(cell.size()));
        const std::size_t n = lower_case_into(cell, scratch_.data());
        return find_any_folded(std::string_view(scratch_.data(), n), whole_) == 0;
    }

  private:
    struct Piece {
        std::size_t at, size;  // bytes of the needle
        char32_t cp;
        bool plain;
    };

    // The code points other than capitals that lower to a small letter of the run
    // [from, to), keeping only those whose whole lowered form fits the run around that
    // letter: U+0130 lowers to i and U+0307, so it can only give an i that ends the run.
    std::vector<std::string> escapes_of(std::size_t from, std::size_t to) const {
        std::vector<std::string> out;
        for (std::size_t k = from; k < to; ++k) {
            if (!is_small_ascii_letter(pieces_[k].cp)) continue;
            for (char32_t s : lower_case_sources(pieces_[k].cp))
                if (s >= 0x80 && fits_run(code_points(lower_case_full(utf8_of(s))), k, from, to))
                    add_unique(out, utf8_of(s));
        }
        return out;
    }

    bool fits_run(const std::u32string& lowered, std::size_t k, std::size_t from,
                  std::size_t to) const {
        // The letter would be lowered[j]; lowered[m] then lies at needle piece k - j + m,
        // which must agree with the run wherever it falls inside it.
        for (std::size_t j = 0; j < lowered.size(); ++j) {
            if (lowered[j] != pieces_[k].cp) continue;
            bool fits = true;
            for (std::size_t m = 0; m < lowered.size() && fits; ++m) {
                if (k + m < j) continue;  // before the start of the needle
                const std::size_t at = k + m - j;
                if (at >= from && at < to && pieces_[at].cp != lowered[m]) fits = false;
            }
            if (fits) return true;
        }
        return false;
    }

    static std::u32string code_points(std::string_view s) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size();) {
            const CodePointAt c = decode_utf8(s, i);
            out += c.cp;
            i += c.size;
        }
        return out;
    }

    std::string needle_;
    std::vector<Piece> pieces_;
    bool gated_ = false;  // false: every cell is lowered and searched
    // A cell may hold the needle only when one of keys_ is in it: a part of the needle (or
    // all of it, key_is_needle_, when finding keys_[0] is a hit), the escapes of that part,
    // or else the forms of one code point of the needle.
    bool key_is_needle_ = false;
    std::vector<std::string> keys_;
    std::vector<std::string> whole_;  // the needle alone, for searching lowered text
    std::vector<char> scratch_;
};

}  // namespace

std::vector<SearchHit> find_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                 std::optional<std::size_t> filter_col, std::string_view query) {
    std::vector<SearchHit> hits;
    std::string needle = lower_case_full(trim(query));
    const std::size_t width = column_order.size();
    if (needle.empty() || width == 0) return hits;
    CellMatcher matcher(std::move(needle));
    // Found cells are marked in a bit per (row, visible position) first, so that the hit
    // list is allocated once at its exact size: growing it hit by hit costs more in fresh
    // memory than the scan itself when one letter is typed into a large table.
    std::vector<std::uint64_t> found((rows.size() * width + 63) / 64);
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (filter_col && !is_blank_in(row, *filter_col)) continue;
        for (std::size_t p = 0; p < width; ++p) {
            const std::size_t c = column_order[p];
            if (c < row.size() && matcher.matches(row[c])) {
                const std::size_t bit = i * width + p;
                found[bit / 64] |= std::uint64_t{1} << (bit % 64);
                ++count;
            }
        }
    }
    hits.reserve(count);
    for (std::size_t w = 0; w < found.size(); ++w)
        for (std::uint64_t bits = found[w]; bits != 0; bits &= bits - 1) {
            const std::size_t bit = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            hits.push_back({bit / width, bit % width});
        }
    return hits;
}

}  // namespace mireldon

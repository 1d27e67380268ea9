#include "model/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/pages.h"
#include "base/parallel.h"
#include "model/shown_rows.h"
#include "model/text_space.h"
#include "model/utf8_scan.h"

namespace mireldon {

namespace {

constexpr std::array<unsigned char, 256> fold_table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
    return t;
}();

unsigned char fold(char c) { return fold_table[static_cast<unsigned char>(c)]; }

bool is_small_ascii_letter(char32_t c) { return c >= 'a' && c <= 'z'; }

bool fits_at(const char* p, std::string_view needle) {
    for (std::size_t j = 0; j < needle.size(); ++j)
        if (fold(p[j]) != static_cast<unsigned char>(needle[j])) return false;
    return true;
}

#if defined(__SSE2__)
// The bytes a wide scan compares: a needle's first and last byte and the bits that make
// a capital of each a small letter.
struct WideProbe {
    char first = 0, last = 0, or_first = 0, or_last = 0;
    std::size_t last_at = 0;
};

WideProbe wide_probe_for(std::string_view needle) {
    auto or_mask = [](char c) {
        return static_cast<char>(is_small_ascii_letter(static_cast<unsigned char>(c)) ? 0x20 : 0);
    };
    return {needle.front(), needle.back(), or_mask(needle.front()), or_mask(needle.back()),
            needle.size() - 1};
}

#if defined(__x86_64__) && defined(__GNUC__)
bool has_wide_scan() { return __builtin_cpu_supports("avx2"); }

// The first start from `from`, in steps of 32, whose 32 places may hold one of the needles
// (their first and last bytes fit), or the first step that no longer fits below `end` (the
// starts below `end` leave room for every needle).
__attribute__((target("avx2"))) std::size_t skip_quiet_wide(const char* h, std::size_t from,
                                                            std::size_t end,
                                                            const WideProbe* probes,
                                                            std::size_t count) {
    __m256i first[4], last[4], or_first[4], or_last[4];
    for (std::size_t k = 0; k < count; ++k) {
        first[k] = _mm256_set1_epi8(probes[k].first);
        last[k] = _mm256_set1_epi8(probes[k].last);
        or_first[k] = _mm256_set1_epi8(probes[k].or_first);
        or_last[k] = _mm256_set1_epi8(probes[k].or_last);
    }
    std::size_t i = from;
    for (; i + 32 <= end; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
        __m256i any = _mm256_setzero_si256();
        for (std::size_t k = 0; k < count; ++k) {
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + probes[k].last_at));
            any = _mm256_or_si256(
                any, _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, or_first[k]), first[k]),
                                      _mm256_cmpeq_epi8(_mm256_or_si256(b, or_last[k]), last[k])));
        }
        if (!_mm256_testz_si256(any, any)) return i;
    }
    return i;
}
#else
bool has_wide_scan() { return false; }
std::size_t skip_quiet_wide(const char*, std::size_t from, std::size_t, const WideProbe*,
                            std::size_t) {
    return from;
}
#endif
#endif

// Looks for several needles (each non-empty, without ASCII capitals) at once, with the
// ASCII capitals of a text taken as small letters. Candidates are the places where the first
// and the last byte of a needle both fit, sixteen places at a time; the last places of a text
// (all of a short cell) are checked from a copy, so that no load reads past the text.
class FoldedFinder {
  public:
    explicit FoldedFinder(std::vector<std::string> needles) : needles_(std::move(needles)) {
        shortest_ = needles_.empty() ? 0 : needles_.front().size();
        for (const std::string& n : needles_) {
            longest_ = std::max(longest_, n.size());
            shortest_ = std::min(shortest_, n.size());
        }
#if defined(__SSE2__)
        for (std::size_t k = 0; k < needles_.size() && k < probes_.size(); ++k) {
            probes_[k] = probe_for(needles_[k]);
            wide_probes_[k] = wide_probe_for(needles_[k]);
        }
        wide_ = has_wide_scan();
#endif
    }

    const std::vector<std::string>& needles() const { return needles_; }

    // The index of a needle that occurs in `hay`, or -1.
    int find(std::string_view hay) {
        if (hay.size() < shortest_ || needles_.empty()) return -1;
#if defined(__SSE2__)
        if (longest_ <= longest_in_blocks) {
            switch (needles_.size()) {
                case 1:
                    return find_blocks<1>(hay);
                case 2:
                    return find_blocks<2>(hay);
                case 3:
                    return find_blocks<3>(hay);
                case 4:
                    return find_blocks<4>(hay);
                default:
                    break;
            }
        }
#endif
        return find_from(hay, 0);
    }

  private:
    int find_from(std::string_view hay, std::size_t from) const {
        for (std::size_t k = 0; k < needles_.size(); ++k) {
            const std::string& n = needles_[k];
            if (n.size() > hay.size()) continue;
            const auto first = static_cast<unsigned char>(n.front());
            const auto last = static_cast<unsigned char>(n.back());
            for (std::size_t i = from; i + n.size() <= hay.size(); ++i)
                if (fold(hay[i]) == first && fold(hay[i + n.size() - 1]) == last &&
                    fits_at(hay.data() + i, n))
                    return static_cast<int>(k);
        }
        return -1;
    }

#if defined(__SSE2__)
    struct Probe {
        __m128i first, last, or_first, or_last;  // OR-ing 0x20 makes a capital a small letter
        std::size_t last_at;
    };

    static Probe probe_for(std::string_view needle) {
        auto or_mask = [](char c) {
            return _mm_set1_epi8(is_small_ascii_letter(static_cast<unsigned char>(c)) ? 0x20 : 0);
        };
        return {_mm_set1_epi8(needle.front()), _mm_set1_epi8(needle.back()),
                or_mask(needle.front()), or_mask(needle.back()), needle.size() - 1};
    }

    // The copied end of a text: fewer than longest + 15 bytes, and the loads of the blocks
    // that start in it reach up to longest + 15 bytes further.
    static constexpr std::size_t longest_in_blocks = 48;
    static constexpr std::size_t tail_bytes = 2 * longest_in_blocks + 32;

    // The 16 places from `at` of `hay`, whose bytes `block` holds (the text itself or the
    // copy of its end, which may hold stale bytes after the text's end).
    template <std::size_t K>
    int find_in_block(const char* block, std::string_view hay, std::size_t at) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        unsigned masks[K];
        unsigned any = 0;
        for (std::size_t k = 0; k < K; ++k) {
            const Probe& p = probes_[k];
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + p.last_at));
            const __m128i fit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, p.or_first), p.first),
                                              _mm_cmpeq_epi8(_mm_or_si128(b, p.or_last), p.last));
            masks[k] = static_cast<unsigned>(_mm_movemask_epi8(fit));
            any |= masks[k];
        }
        if (any == 0) return -1;
        for (std::size_t k = 0; k < K; ++k)
            for (unsigned m = masks[k]; m != 0; m &= m - 1) {
                const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(m));
                if (start + needles_[k].size() <= hay.size() &&
                    fits_at(hay.data() + start, needles_[k]))
                    return static_cast<int>(k);
            }
        return -1;
    }

    template <std::size_t K>
    int find_blocks(std::string_view hay) {
        const char* h = hay.data();
        const std::size_t size = hay.size();
        std::size_t i = 0;
        // Every load of these blocks lies inside the text.
        while (i + longest_ + 15 <= size) {
            // Long stretches without a candidate go 32 bytes at a time where the processor can.
            if (wide_ && i + longest_ + wide_from <= size) {
                i = skip_quiet_wide(h, i, size - longest_ + 1, wide_probes_.data(), K);
                if (i + longest_ + 15 > size) break;
            }
            if (const int k = find_in_block<K>(h + i, hay, i); k >= 0) return k;
            i += 16;
        }
        const std::size_t rest = size - i;
        std::memcpy(tail_.data(), h + i, rest);
        for (std::size_t j = 0; i + j + shortest_ <= size; j += 16)
            if (const int k = find_in_block<K>(tail_.data() + j, hay, i + j); k >= 0) return k;
        return -1;
    }

    static constexpr std::size_t wide_from = 128;

    std::array<Probe, 4> probes_{};
    std::array<WideProbe, 4> wide_probes_{};
    bool wide_ = false;
    std::array<char, tail_bytes> tail_{};
#endif
    std::vector<std::string> needles_;
    std::size_t longest_ = 0, shortest_ = 0;
};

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
    explicit CellMatcher(std::string needle)
        : needle_(std::move(needle)), whole_(std::vector<std::string>{needle_}) {
        for (std::size_t i = 0; i < needle_.size();) {
            const CodePointAt c = decode_utf8(needle_, i);
            if (c.cp == ill_formed) return;  // no shortcut: lower and search every cell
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
        std::vector<std::string> keys;
        if (run_bytes == needle_.size()) {
            key_is_needle_ = true;
            keys.push_back(needle_);
            for (std::string& e : escapes_of(0, pieces_.size())) add_unique(keys, std::move(e));
        } else if (run_bytes >= 3 || (run_bytes > 0 && anchor_sources.empty())) {
            keys.push_back(needle_.substr(pieces_[run_from].at, run_bytes));
            for (std::string& e : escapes_of(run_from, run_to)) add_unique(keys, std::move(e));
        } else if (!anchor_sources.empty()) {
            for (char32_t s : anchor_sources) {
                std::string key = utf8_of(s);
                for (char& ch : key) ch = static_cast<char>(fold(ch));
                add_unique(keys, std::move(key));
            }
        } else {
            gated_ = false;
        }
        keys_ = FoldedFinder(std::move(keys));
    }

    bool matches(std::string_view cell) {
        if (gated_) {
            const int key = keys_.find(cell);
            if (key < 0) return false;
            if (key == 0 && key_is_needle_) return true;
        }
        if (scratch_.size() < max_lower_case_size(cell.size()))
            scratch_.resize(max_lower_case_size(cell.size()));
        const std::size_t n = lower_case_into(cell, scratch_.data());
        return whole_.find(std::string_view(scratch_.data(), n)) == 0;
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
    FoldedFinder keys_{{}};
    FoldedFinder whole_;  // the needle alone, for searching lowered text
    std::vector<char> scratch_;
};

constexpr std::size_t cache_line_bytes = 64;

// Below this many cells per thread, starting threads costs more than it saves.
constexpr std::size_t cells_per_thread = 100000;
constexpr std::size_t max_threads = 16;
constexpr std::size_t ranges_per_thread = 8;

// The found cells of rows [first, last): bit (i - first) * width + p for row i and
// visible position p.
struct RangeMarks {
    std::size_t first = 0, last = 0;
    std::vector<std::uint64_t> bits;
    std::size_t count = 0;
    std::size_t first_hit = 0;  // where this range's hits start in the joined list
};

void mark_range(const Rows& rows, const std::vector<std::size_t>& column_order,
                std::optional<std::size_t> filter_col, CellMatcher& matcher, RangeMarks& range) {
    const std::size_t width = column_order.size();
    range.bits.assign(((range.last - range.first) * width + 63) / 64, 0);
    std::size_t bit = 0;
    for (std::size_t i = range.first; i < range.last; ++i, bit += width) {
        const Row& row = rows[i];
        if (filter_col && !is_blank_in(row, *filter_col)) continue;
        for (std::size_t p = 0; p < width; ++p) {
            // A missing cell is empty, and the needle is not.
            if (matcher.matches(row.cell_or_empty(column_order[p]))) {
                range.bits[(bit + p) / 64] |= std::uint64_t{1} << ((bit + p) % 64);
                ++range.count;
            }
        }
    }
}

void list_range(const RangeMarks& range, std::size_t width, SearchHit* out) {
    for (std::size_t w = 0; w < range.bits.size(); ++w)
        for (std::uint64_t bits = range.bits[w]; bits != 0; bits &= bits - 1) {
            const std::size_t bit = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            *out++ = {range.first + bit / width, bit % width};
        }
}

// Splits [0, count) into ranges, several per thread so that a range of long cells does not
// hold the others up, has `mark` mark each range's hits with a matcher of its thread, and
// joins what `list` lists of each range into one list, allocated once at its exact size.
template <class Mark, class List>
std::vector<SearchHit> search_ranges(std::size_t count, std::size_t threads,
                                     const CellMatcher& matcher, Mark mark, List list) {
    threads = std::clamp<std::size_t>(threads, 1, count);
    const std::size_t range_count = threads == 1 ? 1 : std::min(count, threads * ranges_per_thread);
    std::vector<RangeMarks> ranges(range_count);
    for (std::size_t r = 0; r < range_count; ++r) {
        ranges[r].first = count * r / range_count;
        ranges[r].last = count * (r + 1) / range_count;
    }
    // A matcher per thread, copied on that thread; it writes to buffers of its own, which
    // lie on cache lines of their own so that the threads do not slow each other down.
    struct alignas(cache_line_bytes) ThreadMatcher {
        std::optional<CellMatcher> matcher;
    };
    std::vector<ThreadMatcher> matchers(threads);
    parallel_for(range_count, static_cast<unsigned>(threads), [&](std::size_t r, unsigned w) {
        std::optional<CellMatcher>& m = matchers[w].matcher;
        if (!m) m.emplace(matcher);
        mark(*m, ranges[r]);
    });

    std::size_t found = 0;
    for (RangeMarks& range : ranges) {
        range.first_hit = found;
        found += range.count;
    }
    std::vector<SearchHit> hits;
    if (found == 0) return hits;
    hits.reserve(found);
    // Fresh memory is slow to touch the first time: a large list's pages are faulted in on
    // several threads before its elements are written.
    prefault(hits.data(), found * sizeof(SearchHit), static_cast<unsigned>(threads));
    hits.resize(found);
    parallel_for(range_count, static_cast<unsigned>(threads), [&](std::size_t r, unsigned) {
        list(ranges[r], hits.data() + ranges[r].first_hit);
    });
    return hits;
}

}  // namespace

std::string search_needle(std::string_view query) { return lower_case_full(trim(query)); }

std::size_t search_threads(std::size_t cells) {
    const std::size_t cores = machine_threads();
    return std::clamp<std::size_t>(cells / cells_per_thread, 1, std::min(cores, max_threads));
}

std::vector<SearchHit> find_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                 std::optional<std::size_t> filter_col, std::string_view query) {
    return find_hits(rows, column_order, filter_col, query,
                     search_threads(rows.size() * column_order.size()));
}

std::vector<SearchHit> find_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                 std::optional<std::size_t> filter_col, std::string_view query,
                                 std::size_t threads) {
    std::string needle = search_needle(query);
    const std::size_t width = column_order.size();
    if (needle.empty() || width == 0 || rows.empty()) return {};
    // Each range marks its found cells in bits of its own (one per row and visible
    // position).
    return search_ranges(
        rows.size(), threads, CellMatcher(std::move(needle)),
        [&](CellMatcher& m, RangeMarks& range) {
            mark_range(rows, column_order, filter_col, m, range);
        },
        [&](const RangeMarks& range, SearchHit* out) { list_range(range, width, out); });
}

std::vector<SearchHit> refine_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                   const std::vector<SearchHit>& earlier, std::string_view query) {
    return refine_hits(rows, column_order, earlier, query, search_threads(earlier.size()));
}

std::vector<SearchHit> refine_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                   const std::vector<SearchHit>& earlier, std::string_view query,
                                   std::size_t threads) {
    std::string needle = search_needle(query);
    if (needle.empty() || earlier.empty()) return {};
    // Each range of earlier hits marks those that still hold, one bit each.
    auto mark = [&](CellMatcher& m, RangeMarks& range) {
        range.bits.assign((range.last - range.first + 63) / 64, 0);
        auto cell = [&](const SearchHit& h) {
            return rows[h.row].cell_or_empty(column_order[h.col]);
        };
        auto valid = [&](std::size_t i) {
            return i < range.last && earlier[i].row < rows.size() &&
                   earlier[i].col < column_order.size();
        };
        // The hits lie scattered over the table: fetch the place of a cell well ahead,
        // and the start of its text a little ahead, so that the processor need not wait.
        constexpr std::size_t place_ahead = 64, text_ahead = 24;
        for (std::size_t i = range.first; i < range.last; ++i) {
            if (valid(i + place_ahead)) {
                const SearchHit& a = earlier[i + place_ahead];
                rows[a.row].prefetch_cell_place(column_order[a.col]);
            }
            if (valid(i + text_ahead)) __builtin_prefetch(cell(earlier[i + text_ahead]).data());
            if (!valid(i)) continue;
            if (m.matches(cell(earlier[i]))) {
                range.bits[(i - range.first) / 64] |= std::uint64_t{1} << ((i - range.first) % 64);
                ++range.count;
            }
        }
    };
    auto list = [&](const RangeMarks& range, SearchHit* out) {
        for (std::size_t w = 0; w < range.bits.size(); ++w)
            for (std::uint64_t bits = range.bits[w]; bits != 0; bits &= bits - 1)
                *out++ = earlier[range.first + w * 64 +
                                 static_cast<std::size_t>(std::countr_zero(bits))];
    };
    return search_ranges(earlier.size(), threads, CellMatcher(std::move(needle)), mark, list);
}

}  // namespace mireldon

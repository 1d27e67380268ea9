#include "model/lossy_text.h"

#include <cstdint>
#include <cstring>

namespace mireldon {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// The range the second byte of a sequence must lie in, from its lead byte; the later
// continuation bytes are always 80..BF. Narrower ranges rule out overlong forms,
// surrogates and values past U+10FFFF. 0 continuation bytes for a byte that cannot lead.
struct Lead {
    unsigned continuations;
    unsigned char low;
    unsigned char high;
};

inline Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    return {0, 0, 0};
}

// The bytes of the sequence led by the non-ASCII byte at i that are well-formed: all of it
// (continuations + 1) when whole, else the length of its ill-formed subpart (at least 1).
inline std::size_t sequence_taken(const unsigned char* s, std::size_t i, std::size_t n,
                                  const Lead& lead, bool& whole) {
    std::size_t k = 1;
    unsigned char low = lead.low, high = lead.high;
    while (k <= lead.continuations && i + k < n && s[i + k] >= low && s[i + k] <= high) {
        ++k;
        low = 0x80;
        high = 0xBF;
    }
    whole = lead.continuations > 0 && k == lead.continuations + 1;
    return k;
}

}  // namespace

std::size_t utf8_valid_prefix(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: sixteen bytes at a time.
        if (n - i >= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            if (((a | b) & high_bits) == 0) {
                i += 16;
                continue;
            }
        }
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        // Each length tested on its own: this also checks whole files as they load.
        const std::size_t left = n - i;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (left < 2 || !cont(s[i + 1])) return i;
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            const Lead lead = lead_of(b0);
            if (left < 3 || s[i + 1] < lead.low || s[i + 1] > lead.high || !cont(s[i + 2]))
                return i;
            i += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            const Lead lead = lead_of(b0);
            if (left < 4 || s[i + 1] < lead.low || s[i + 1] > lead.high || !cont(s[i + 2]) ||
                !cont(s[i + 3]))
                return i;
            i += 4;
        } else {
            return i;  // a continuation byte, C0, C1 or F5 to FF
        }
    }
    return n;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::size_t i = utf8_valid_prefix(bytes);
    if (i == bytes.size()) return std::string(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    // Each ill-formed byte gives at most three bytes.
    out.reserve(n + 64);
    out.append(bytes.data(), i);
    while (i < n) {
        std::size_t good = i + utf8_valid_prefix(bytes.substr(i));
        out.append(bytes.data() + i, good - i);
        i = good;
        if (i == n) break;
        bool whole = false;
        // The subpart is replaced; the byte that ended it starts afresh.
        i += sequence_taken(s, i, n, lead_of(s[i]), whole);
        out += "\xEF\xBF\xBD";
    }
    return out;
}

std::string file_name_text(const std::filesystem::path& p) {
    // "a/.." and "/" have no file name of their own.
    std::filesystem::path name = p.filename();
    if (name.empty() || name == "." || name == "..") return {};
    return decode_utf8_lossy(name.native());
}

}  // namespace mireldon

#include "model/lossy_text.h"

namespace mireldon {

std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && n > 1) {
            // No overlongs, surrogates or values past U+10FFFF.
            auto b1 = static_cast<unsigned char>(s[i + 1]);
            if (n == 2) ok = c >= 0xC2;
            if (n == 3) ok = !(c == 0xE0 && b1 < 0xA0) && !(c == 0xED && b1 >= 0xA0);
            if (n == 4) ok = c <= 0xF4 && !(c == 0xF0 && b1 < 0x90) && !(c == 0xF4 && b1 >= 0x90);
        }
        if (ok) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string file_name_text(const std::filesystem::path& p) {
    // "a/.." and "/" have no file name of their own.
    std::filesystem::path name = p.filename();
    if (name.empty() || name == "." || name == "..") return {};
    return lossy_utf8(name.native());
}

}  // namespace mireldon

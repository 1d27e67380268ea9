// gen_product_list: writes a realistic product-list CSV file.
//   gen_product_list --rows N --encoding utf8|cp932 --out FILE [--seed S]
// 100,000 rows make about 170 MB in CP932; the same seed gives the same file.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "product_list_gen.h"

namespace {

// Accepts only a string made wholly of decimal digits that fits in 64 bits. "", "12x", "-1", "+5"
// and anything above 2^64-1 all give nullopt, because from_chars must consume every character and
// report no error.
std::optional<std::uint64_t> parse_count(std::string_view s) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// Returns 2 so callers can hand it straight back as the exit status, kept apart from the 1 used
// for a failed write.
int usage() {
    std::fprintf(stderr,
                 "usage: gen_product_list --rows N --encoding utf8|cp932 --out FILE [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mireldon::ProductListOptions options;
    std::optional<std::uint64_t> rows;
    std::string out;
    bool have_encoding = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Every option takes a value, so a flag in last place with nothing after it is a usage
        // error. This is checked before the flag name is looked at, and a repeated flag keeps its
        // last value.
        if (i + 1 >= argc) return usage();
        std::string_view value = argv[++i];
        if (arg == "--rows") {
            rows = parse_count(value);
            if (!rows) return usage();
        } else if (arg == "--seed") {
            auto seed = parse_count(value);
            if (!seed) return usage();
            options.seed = *seed;
        } else if (arg == "--encoding") {
            if (value == "utf8") {
                options.encoding = mireldon::FileEncoding::Utf8;
            } else if (value == "cp932") {
                options.encoding = mireldon::FileEncoding::ShiftJis;
            } else {
                return usage();
            }
            have_encoding = true;
        } else if (arg == "--out") {
            out = value;
        } else {
            return usage();
        }
    }
    // Rows, encoding and output file are required; the seed stays at the options' default when not
    // given.
    if (!rows || !have_encoding || out.empty()) return usage();
    options.rows = *rows;
    try {
        std::uint64_t bytes = mireldon::write_product_list_file(out, options);
        std::printf("%s: %llu rows, %.1f MB\n", out.c_str(), static_cast<unsigned long long>(*rows),
                    static_cast<double>(bytes) / 1e6);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_product_list: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Checks of the product-list generator: well-formed CSV of the promised shape and
// size, the awkward cells that make a load realistic, determinism, and CP932 bytes
// that decode back to the UTF-8 file.
#include "product_list_gen.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace mireldon {
namespace {

using Record = std::vector<std::string>;

std::string generate(std::uint64_t rows, FileEncoding encoding, std::uint64_t seed = 1) {
    std::ostringstream out;
    std::uint64_t n = write_product_list(out, {rows, encoding, seed});
    std::string s = out.str();
    EXPECT_EQ(n, s.size());
    return s;
}

// A plain reader for quoted CSV, independent of the program's own: the generator
// quotes exactly the fields that hold a comma, a quote, CR or LF. Records end at
// CR LF; a lone CR or LF outside quotes is a fault of the generator.
std::vector<Record> parse(const std::string& text, std::string* fault) {
    std::vector<Record> records;
    Record record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    *fault = "unclosed quote";
                    return records;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(text[i++]);
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') {
                    *fault = "quote inside an unquoted field";
                    return records;
                }
                field.push_back(text[i++]);
            }
        }
        record.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            i += 2;
            records.push_back(std::move(record));
            record.clear();
        } else {
            *fault = "field not followed by a comma or CR LF at byte " + std::to_string(i);
            return records;
        }
    }
    if (!record.empty()) *fault = "last record without CR LF";
    return records;
}

std::string cp932_to_utf8(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 2 + 16, '\0');
    int32_t n = ucnv_convert("UTF-8", "windows-31j", out.data(), static_cast<int32_t>(out.size()),
                             bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
    return out;
}

// The lengths of the digit groups of a text such as 03-1234-5678; empty when it holds
// anything but digits and single hyphens between them.
std::vector<std::size_t> digit_groups(const std::string& s) {
    std::vector<std::size_t> groups{0};
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            ++groups.back();
        } else if (c == '-' && groups.back() > 0) {
            groups.push_back(0);
        } else {
            return {};
        }
    }
    if (groups.back() == 0) return {};
    return groups;
}

bool only_ideographic_spaces(const std::string& s) {
    if (s.empty() || s.size() % 3 != 0) return false;
    for (std::size_t i = 0; i < s.size(); i += 3)
        if (s.compare(i, 3, "\u3000") != 0) return false;
    return true;
}

TEST(ProductListGen, WellFormedCsvWithHeaderAndEqualWidths) {
    std::string text = generate(500, FileEncoding::Utf8);
    std::string fault;
    std::vector<Record> records = parse(text, &fault);
    ASSERT_EQ(fault, "");
    ASSERT_EQ(records.size(), 501u);
    EXPECT_EQ(records[0], product_list_header());
    EXPECT_GE(records[0].size(), 18u);
    for (std::size_t r = 1; r < records.size(); ++r)
        ASSERT_EQ(records[r].size(), records[0].size()) << "record " << r;
}

// The cells a loader must get right, each present in a few hundred rows.
TEST(ProductListGen, HoldsTheAwkwardCellsOfRealProductLists) {
    std::string text = generate(500, FileEncoding::Utf8);
    std::string fault;
    std::vector<Record> records = parse(text, &fault);
    ASSERT_EQ(fault, "");
    const Record& header = records[0];
    auto column = [&](const char* name) {
        auto it = std::find(header.begin(), header.end(), name);
        EXPECT_NE(it, header.end()) << name;
        return static_cast<std::size_t>(it - header.begin());
    };
    const std::size_t code = column("商品管理番号");
    const std::size_t postal = column("発送元郵便番号");
    const std::size_t phone = column("問い合わせ電話番号");
    const std::size_t html = column("PC用商品説明文");
    const std::vector<std::size_t> postal_shape = {3, 4};

    int crlf_inside = 0, lf_inside = 0, quotes = 0, commas = 0, blanks = 0, ideographic = 0,
        leading_zero_postal = 0, urls = 0;
    std::size_t html_bytes = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& rec = records[r];
        char expected_code[24];
        std::snprintf(expected_code, sizeof expected_code, "%07zu", r);
        EXPECT_EQ(rec[code], expected_code);
        EXPECT_EQ(digit_groups(rec[postal]), postal_shape) << rec[postal];
        // Three groups, the area code first: 03-1234-5678, 090-1234-5678, 0120-123-456.
        std::vector<std::size_t> g = digit_groups(rec[phone]);
        ASSERT_EQ(g.size(), 3u) << rec[phone];
        EXPECT_EQ(rec[phone][0], '0') << rec[phone];
        EXPECT_GE(g[0] + g[1] + g[2], 10u) << rec[phone];
        EXPECT_LE(g[0] + g[1] + g[2], 11u) << rec[phone];
        if (rec[postal][0] == '0') ++leading_zero_postal;
        EXPECT_TRUE(rec[html].starts_with("<div")) << rec[html].substr(0, 40);
        html_bytes += rec[html].size();
        for (std::size_t p = rec[html].find('\n'); p != std::string::npos;
             p = rec[html].find('\n', p + 1))
            ++(p > 0 && rec[html][p - 1] == '\r' ? crlf_inside : lf_inside);
        for (const std::string& cell : rec) {
            if (cell.find('"') != std::string::npos) ++quotes;
            if (cell.find(',') != std::string::npos && !cell.starts_with("<")) ++commas;
            if (cell.empty()) ++blanks;
            if (only_ideographic_spaces(cell)) ++ideographic;
            if (cell.starts_with("https://")) ++urls;
        }
    }
    EXPECT_GT(crlf_inside, 100);
    EXPECT_GT(lf_inside, 100);
    EXPECT_GT(quotes, 100);
    EXPECT_GT(commas, 100);
    EXPECT_GT(blanks, 100);
    EXPECT_GT(ideographic, 20);
    EXPECT_GT(leading_zero_postal, 10);
    EXPECT_GT(urls, 500);
    // Long HTML descriptions of about a kilobyte.
    double average_html = static_cast<double>(html_bytes) / 500.0;
    EXPECT_GT(average_html, 900.0);
    EXPECT_LT(average_html, 2000.0);
}

TEST(ProductListGen, SameSeedSameBytesAndShorterListsArePrefixes) {
    for (FileEncoding e : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        std::string a = generate(300, e, 7);
        EXPECT_EQ(a, generate(300, e, 7));
        EXPECT_NE(a, generate(300, e, 8));
        std::string shorter = generate(40, e, 7);
        EXPECT_TRUE(a.starts_with(shorter));
    }
    EXPECT_EQ(generate(0, FileEncoding::Utf8).find("\r\n") + 2,
              generate(0, FileEncoding::Utf8).size());  // the header alone
}

// Every character the generator uses must have CP932 bytes; the decoded CP932 file
// must equal the UTF-8 file exactly.
TEST(ProductListGen, Cp932FileDecodesToTheUtf8File) {
    std::string utf8 = generate(3000, FileEncoding::Utf8, 3);
    std::string cp932 = generate(3000, FileEncoding::ShiftJis, 3);
    EXPECT_LT(cp932.size(), utf8.size());
    EXPECT_EQ(cp932_to_utf8(cp932), utf8);
}

// 100,000 rows make about 170 MB in CP932, a million rows about 1.7 GB.
TEST(ProductListGen, Cp932RowsAverageAbout1700Bytes) {
    std::string cp932 = generate(5000, FileEncoding::ShiftJis, 1);
    double per_row = static_cast<double>(cp932.size()) / 5000.0;
    EXPECT_GT(per_row, 1500.0);
    EXPECT_LT(per_row, 1900.0);
}

}  // namespace
}  // namespace mireldon

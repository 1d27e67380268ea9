/*
 * Checks read_csv_in_place, which parses a caller's buffer where it lies and returns either a
 * CsvTable or a CsvReadError. Cells are views into that buffer, kept alive by the rows through the
 * shared pointer passed beside the span, and doubled quotes are removed by compacting the text in
 * place. The rules are pinned by named cases, by a byte-by-byte reference reader compared on
 * random texts, and by tests of ownership, the per-record byte limit and a large quoted input.
 */
#include "csv_io/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mireldon {
namespace {

using namespace std::string_literals;
using Records = std::vector<std::vector<std::string>>;

// Holds the buffer next to the result so a test can still inspect the text after the read, as the
// limit test does to see it unchanged.
struct Read {
    std::shared_ptr<std::string> buffer;
    CsvReadResult result;
};

// Copies text into a shared string and passes both its bytes and the owner; the limit defaults to
// largest_record_bytes.
Read read_text(const std::string& text, std::size_t limit = largest_record_bytes) {
    auto buffer = std::make_shared<std::string>(text);
    CsvReadResult result =
        read_csv_in_place(std::span<char>(buffer->data(), buffer->size()), buffer, limit);
    return {std::move(buffer), std::move(result)};
}

// Header first, then the rows, as plain strings.
Records records_of(const CsvTable& t) {
    Records out;
    // An empty result stands for a table with no records, which is how the empty cases in
    // kReadCases are written.
    if (!t.has_records) return out;
    out.push_back(t.header);
    for (const Row& r : t.rows) {
        std::vector<std::string> cells;
        // Pads each row to the header's width, since stored rows drop their missing trailing
        // cells; under header x,y a row "1" comes out as {"1", ""}.
        for (std::size_t c = 0; c < t.header.size(); ++c) cells.emplace_back(r.cell_or_empty(c));
        out.push_back(std::move(cells));
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string text;
    Records expected;  // header then rows, already evened out to the header's width
};

// In "LF CR" the LF ends "h" and the CR ends an empty line that makes no record; in "spaces are
// kept" the quoted " 2 " gains the following space, giving " 2  ".
const ReadCase kReadCases[] = {
    {"empty text", "", {}},
    {"only line ends", "\r\n\n\r\r\n", {}},
    {"only a byte-order mark", "\xEF\xBB\xBF", {}},
    {"byte-order mark then line ends", "\xEF\xBB\xBF\r\n\n", {}},
    {"header only", "a,b", {{"a", "b"}}},
    {"header only with line end", "a,b\r\n", {{"a", "b"}}},
    {"empty lines make no record", "a,b\r\n\r\nc\r", {{"a", "b"}, {"c", ""}}},
    {"CR, LF and CR LF all end records", "h\ra\nb\r\nc", {{"h"}, {"a"}, {"b"}, {"c"}}},
    {"LF CR is a line end and an empty line", "h\n\rx\n\n\n", {{"h"}, {"x"}}},
    {"longer rows are cut, shorter padded", "x,y\n1,2,3\n1\n", {{"x", "y"}, {"1", "2"}, {"1", ""}}},
    {"leading TAB dropped, quoted or not",
     "a,b,c\n商品,\t0123,0456\n商品,\"\t0123\",0456\n",
     {{"a", "b", "c"}, {"商品", "0123", "0456"}, {"商品", "0123", "0456"}}},
    {"only the first of two leading TABs goes",
     "h,i\n\t\tx,a\tb\t\n",
     {{"h", "i"}, {"\tx", "a\tb\t"}}},
    {"leading TAB rule applies to the header", "\tname,\t\tcode", {{"name", "\tcode"}}},
    {"a line holding only a TAB is a record", "h\n\t\n", {{"h"}, {""}}},
    {"TAB before a quote leaves the quotes", "h\n\t\"0123\"\n", {{"h"}, {"\"0123\""}}},
    {"TAB after the opening quote, text after the closing one", "h\n\"\t01\"2\n", {{"h"}, {"012"}}},
    {"quoted comma and doubled quote", "h\n\"a,b\"\"c\"\n", {{"h"}, {"a,b\"c"}}},
    {"text after the closing quote is appended", "h\n\"ab\"cd\n", {{"h"}, {"abcd"}}},
    {"quotes after the closing quote are ordinary",
     "h\n\"ab\"c\"d\"\"e\n",
     {{"h"}, {"abc\"d\"\"e"}}},
    {"space then quoted text after the closing quote", "h\n\"a\" \"b\"\n", {{"h"}, {"a \"b\""}}},
    {"quote inside an unquoted field is ordinary", "h\na\"b\n", {{"h"}, {"a\"b"}}},
    {"quote after leading spaces is ordinary", "h,i\n \"a,b\"\n", {{"h", "i"}, {" \"a", "b\""}}},
    {"quoted line ends belong to the field",
     "h,i\n\"x\r\ny\nz\rw\",v\n",
     {{"h", "i"}, {"x\r\ny\nz\rw", "v"}}},
    {"empty quoted field is a record", "h\n\"\"\n", {{"h"}, {""}}},
    {"a pair of doubled quotes only", "h,i\n\"\"\"\",\"\"\"\"\"\"\n", {{"h", "i"}, {"\"", "\"\""}}},
    {"doubled quote just before the closing one", "h\n\"a\"\"\"\n", {{"h"}, {"a\""}}},
    {"unclosed quote runs to the end", "h,i\n\"a\nb,c\r\nd", {{"h", "i"}, {"a\nb,c\r\nd", ""}}},
    {"unclosed quote with doubled quote at the end", "h\n\"ab\"\"", {{"h"}, {"ab\""}}},
    {"closing quote as the last byte", "h\n\"ab\"", {{"h"}, {"ab"}}},
    {"later fields stay right after a field was compacted",
     "h,i,j,k\n\"a\"\"b\",c,\"d\"\"\"\"e\",\"\"f\n",
     {{"h", "i", "j", "k"}, {"a\"b", "c", "d\"\"e", "f"}}},
    {"spaces are kept", " a , b \n 1 ,\" 2 \" \n", {{" a ", " b "}, {" 1 ", " 2  "}}},
    {"trailing comma makes an empty field", "a,\n1,\n,\n", {{"a", ""}, {"1", ""}, {"", ""}}},
    {"empty header names", ",,\n1\n", {{"", "", ""}, {"1", "", ""}}},
    {"one byte-order mark at the start is skipped", "\xEF\xBB\xBF\"a\",b\n", {{"a", "b"}}},
    {"a second byte-order mark stays",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "a",
     {{"\xEF\xBB\xBF"
       "a"}}},
    {"a byte-order mark elsewhere belongs to its field",
     "a,\xEF\xBB\xBF"
     "b\n\xEF\xBB\xBF"
     "c\n",
     {{"a",
       "\xEF\xBB\xBF"
       "b"},
      {"\xEF\xBB\xBF"
       "c",
       ""}}},
    {"NUL bytes are ordinary", "h\0,i\n\0a,\"b\0\"\n"s, {{"h\0"s, "i"}, {"\0a"s, "b\0"s}}},
    {"fields longer than a vector step",
     "header-longer-than-sixteen,second-header-longer-still\n"
     "0123456789abcdefghij0123456789,\"0123456789abcdefghij\"\"0123456789\"tail-after-quote-xx\n",
     {{"header-longer-than-sixteen", "second-header-longer-still"},
      {"0123456789abcdefghij0123456789", "0123456789abcdefghij\"0123456789tail-after-quote-xx"}}},
};

class CsvReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadRules, ReadsAsTheRulesSay) {
    const ReadCase& c = GetParam();
    Read r = read_text(c.text);
    ASSERT_TRUE(std::holds_alternative<CsvTable>(r.result));
    const CsvTable& t = std::get<CsvTable>(r.result);
    EXPECT_EQ(t.has_records, !c.expected.empty());
    EXPECT_EQ(records_of(t), c.expected);
    for (const Row& row : t.rows) EXPECT_LE(row.size(), t.header.size());
}

TEST(CsvReader, StoresRowsWithoutTheirMissingTrailingCells) {
    // A short row keeps only its own fields; a long one is cut to the header.
    Read r = read_text("a,b,c,d\n1\n1,2,3,4,5\n,,\n\"x\"\n");
    const CsvTable& t = std::get<CsvTable>(r.result);
    ASSERT_EQ(t.rows.size(), 4u);
    // Row "1" keeps one cell, "1,2,3,4,5" is cut to four, ",," holds three empty fields and "x"
    // quoted holds one.
    const std::size_t sizes[] = {1, 4, 3, 1};
    for (std::size_t i = 0; i < t.rows.size(); ++i) EXPECT_EQ(t.rows[i].size(), sizes[i]) << i;
    EXPECT_EQ(t.rows[0].cell_or_empty(3), "");
    EXPECT_EQ(t.rows[1][3], "4");
    EXPECT_EQ(t.rows[3][0], "x");
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvReadRules, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                             std::string n;
                             // Test names allow only letters, digits and underscores, so every
                             // other byte becomes '_'; the cast keeps std::isalnum defined for
                             // bytes above 127.
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// A byte-by-byte reading of the same rules, written for clarity, not speed.
Records reference_read(const std::string& s) {
    Records recs;
    std::size_t i = 0;
    // A byte-order mark is skipped only at the very start; anywhere else its bytes are field text.
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    const std::size_t n = s.size();
    while (i < n) {
        // A CR or LF where a record would begin is an empty line and is passed over, so it makes
        // no record.
        if (s[i] == '\r' || s[i] == '\n') {
            ++i;
            continue;
        }
        std::vector<std::string> rec;
        for (;;) {
            std::string v;
            // A quote opens a quoted part only as the field's first byte; after a space or other
            // text it is ordinary.
            if (i < n && s[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (s[i] == '"') {
                        // A doubled quote inside the quoted part stands for one quote; a single
                        // one closes it, and an unclosed part runs to the end of the text.
                        if (i + 1 < n && s[i + 1] == '"') {
                            v += '"';
                            i += 2;
                        } else {
                            ++i;
                            closed = true;
                            break;
                        }
                    } else {
                        v += s[i++];
                    }
                }
                (void)closed;
            }
            while (i < n && s[i] != ',' && s[i] != '\r' && s[i] != '\n') v += s[i++];
            // The leading TAB is dropped after quotes are handled, so "\t01"2 becomes 012, while
            // \t"0123" keeps its quotes because the quote was not first.
            if (!v.empty() && v[0] == '\t') v.erase(0, 1);
            rec.push_back(v);
            if (i < n && s[i] == ',') {
                ++i;
                continue;
            }
            // CR LF ends a record as one line end; a lone CR or LF takes one byte, and at the end
            // of the text there is none to take.
            if (i < n && s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
            if (i < n) ++i;
            break;
        }
        recs.push_back(rec);
    }
    if (recs.empty()) return recs;
    for (std::size_t k = 1; k < recs.size(); ++k) recs[k].resize(recs[0].size());
    return recs;
}

TEST(CsvReader, AgreesWithAPlainReadingOnRandomTexts) {
    // Few distinct bytes, so quotes, separators and line ends meet in every
    // combination, at every offset of the sixteen-byte steps.
    const char alphabet[] = {'a', 'b', ',', '"', '"', '\r', '\n', '\t', ' ', 'x', 'y', 'z'};
    // A fixed seed makes each failing text reproducible; the quote appears twice in the alphabet,
    // doubling its odds.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 120);
    std::uniform_int_distribution<int> run(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int len = length(gen);
        // The loop stops once the text reaches the drawn length, so a final run of up to 40 x's
        // can carry it past that length.
        while (static_cast<int>(text.size()) < len) {
            char ch = alphabet[pick(gen)];
            // Sometimes a long ordinary run, to cross the vector steps.
            if (ch == 'x')
                text.append(static_cast<std::size_t>(run(gen)), 'x');
            else
                text += ch;
        }
        Read r = read_text(text);
        ASSERT_TRUE(std::holds_alternative<CsvTable>(r.result));
        ASSERT_EQ(records_of(std::get<CsvTable>(r.result)), reference_read(text))
            << "text: " << ::testing::PrintToString(text);
    }
}

TEST(CsvReader, CellsViewTheTextAndKeepItAlive) {
    std::string text = "a,b\n\"x\"\"y\",\tz\nlast,row\n";
    auto buffer = std::make_shared<std::string>(text);
    CsvReadResult result =
        read_csv_in_place(std::span<char>(buffer->data(), buffer->size()), buffer);
    const char* lo = buffer->data();
    const char* hi = lo + buffer->size();
    std::weak_ptr<std::string> watch = buffer;
    // From here only the result owns the text; watch reports whether it is still alive.
    buffer.reset();

    CsvTable t = std::get<CsvTable>(std::move(result));
    ASSERT_EQ(t.rows.size(), 2u);
    ASSERT_FALSE(watch.expired()) << "the rows must hold the text";
    for (const Row& row : t.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Every cell lies within the original buffer, so cells are views, not copies; the
            // doubled quote in "x""y" was compacted there to x"y.
            EXPECT_GE(row[i].data(), lo);
            EXPECT_LE(row[i].data() + row[i].size(), hi);
        }
    }
    EXPECT_EQ(t.rows[0].to_strings(), (std::vector<std::string>{"x\"y", "z"}));
    // Clearing the rows must free the text even though t.header still exists, so nothing else in
    // the table holds the buffer.
    t.rows.clear();
    EXPECT_TRUE(watch.expired()) << "the last row lets the text go";
}

TEST(CsvReader, ARecordOverTheLimitFailsAndLeavesTheTextAlone) {
    // The first two records are 8 bytes long before their line ends, the third 9.
    const std::string text = "\"a\"\"b\",c\n12345678\r\n\"a\"\"b\",cd\n";
    struct Case {
        std::size_t limit;
        bool fails;
    };
    // The limit counts a record's raw bytes before doubled quotes are undone: record one has 8
    // though its cells hold 4, so a limit of 9 passes and 8 fails at the 9-byte third record.
    for (Case c : {Case{9, false}, Case{8, true}, Case{100, false}}) {
        SCOPED_TRACE(c.limit);
        Read r = read_text(text, c.limit);
        if (!c.fails) {
            ASSERT_TRUE(std::holds_alternative<CsvTable>(r.result));
            EXPECT_EQ(records_of(std::get<CsvTable>(r.result)),
                      (Records{{"a\"b", "c"}, {"12345678", ""}, {"a\"b", "cd"}}));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CsvReadError>(r.result));
        EXPECT_EQ(std::get<CsvReadError>(r.result).text,
                  "レコード 3 が大きすぎます（上限 8 バイト）");
        // Record one holds a doubled quote that a successful read would compact; an unchanged
        // buffer shows nothing was rewritten before the failure.
        EXPECT_EQ(*r.buffer, text) << "a failed read must not have removed any quote";
    }
}

TEST(CsvReader, ALargeQuotedHtmlTableReadsEveryRow) {
    // Rows of a product list: a code with leading zero, a quoted HTML description
    // with doubled quotes and line ends, and a blank.
    std::string text = "code,desc,blank\n";
    Records expected{{"code", "desc", "blank"}};
    for (int i = 0; i < 5000; ++i) {
        std::string code = "\t0" + std::to_string(i);
        std::string html =
            "<div class=\"\"item\"\">\r\n<p>商品 " + std::to_string(i) + ", 説明</p>\n</div>";
        // Each row ends with a comma before CR LF, giving an empty third field; the quoted HTML's
        // own CR LF and LF stay inside the description.
        text += code + ",\"" + html + "\",\r\n";
        std::string unescaped =
            "<div class=\"item\">\r\n<p>商品 " + std::to_string(i) + ", 説明</p>\n</div>";
        expected.push_back({code.substr(1), unescaped, ""});
    }
    Read r = read_text(text);
    EXPECT_EQ(records_of(std::get<CsvTable>(r.result)), expected);
}

}  // namespace
}  // namespace mireldon

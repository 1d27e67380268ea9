/*
 * Checks the CSV save path, where build_save_bytes and write_save_csv turn a header and rows into
 * quoted CSV bytes in UTF-8 or Shift_JIS. Fixed examples pin the quoting, the padding to the
 * header's width, the leading-TAB protection, dropped characters and the error texts. A reference
 * built from encode_dropping, protect_cell, quote doubling and a per-character Shift_JIS encoder
 * is compared byte for byte with the writer across many chunk sizes. Local and program readers
 * then parse the output back into the table. The randomized tests use fixed seeds, so every
 * failure repeats.
 */
#include "csv_io/csv_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "csv_io/csv_reader.h"
#include "csv_io/encode_dropping.h"
#include "csv_io/protect_cell.h"
#include "csv_io/shift_jis.h"
#include "csv_io/text_decode.h"
#include "model/utf8_scan.h"

namespace mireldon {
namespace {

using namespace std::string_literals;
using Table = std::vector<std::vector<std::string>>;

// Error texts the writer returns, compared verbatim: not_utf8 for any written cell or header name
// that is not valid UTF-8, write_failed for an empty header or a sink that refuses a chunk.
constexpr const char* not_utf8 = "CSVバッファが有効なUTF-8ではありません";
constexpr const char* write_failed = "CSVの書き込みに失敗しました";

// Keeps each row's own length, so rows shorter or longer than the header reach the writer
// unchanged and its padding and cutting get tested.
Rows rows_of(const Table& t) {
    Rows rows;
    for (const auto& r : t) rows.push_back(Row::from_cells(std::span<const std::string>(r)));
    return rows;
}

// The bytes, or a test failure naming the error text.
std::string bytes_of(const Header& header, const Table& rows, FileEncoding enc,
                     bool* dropped = nullptr, std::size_t chunk = save_chunk) {
    // No byte order mark; chunk defaults to the writer's save_chunk. The result holds either
    // SaveBytes or an error string.
    auto result = build_save_bytes(header, rows_of(rows), enc, false, chunk);
    if (auto* err = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << "save failed: " << *err;
        return {};
    }
    auto& saved = std::get<SaveBytes>(result);
    // The flag is overwritten on every call, so a caller reusing one bool sees only the latest
    // save's value.
    if (dropped) *dropped = saved.dropped;
    // Copied out of the buffer's view, so the returned string no longer depends on the SaveBytes
    // value that goes out of scope here.
    return std::string(saved.bytes.view());
}

// The mirror of bytes_of: returns the error text and marks the test failed if the save succeeded.
std::string error_of(const Header& header, const Table& rows, FileEncoding enc,
                     std::size_t chunk = save_chunk) {
    auto result = build_save_bytes(header, rows_of(rows), enc, false, chunk);
    if (auto* err = std::get_if<std::string>(&result)) return *err;
    ADD_FAILURE() << "save did not fail";
    return {};
}

// Every field is quoted and lines end in LF only. "0123" gains a TAB inside its quotes, while
// "1,000" needs only the quotes because its comma sits inside them.
TEST(SaveBytes, ProductCodeAndPriceExample) {
    std::string expected = "\"品番\",\"価格\"\n\"\t0123\",\"1,000\"\n";
    EXPECT_EQ(bytes_of({"品番", "価格"}, {{"0123", "1,000"}}, FileEncoding::Utf8), expected);
}

// One cell under a header "h": what its line looks like. ASCII text is the same in both
// encodings.
struct FieldCase {
    // Label printed on failure, so a failing entry can be found among the loop's cases.
    const char* name;
    std::string cell;
    std::string line;
};

// In each case the field is wrapped in quotes and only '"' is doubled. CR, LF, comma, inner TAB
// and NUL pass through as raw bytes. A TAB is put in front of cells that start with a TAB or look
// like code numbers (0123, postal and telephone forms), but not in front of "1000".
const FieldCase kFieldCases[] = {
    {"quote doubled", "a\"b", "\"a\"\"b\"\n"},
    {"only quotes", "\"\"", "\"\"\"\"\"\"\n"},
    {"empty cell", "", "\"\"\n"},
    {"LF kept inside", "a\nb", "\"a\nb\"\n"},
    {"CR LF kept inside", "a\r\nb", "\"a\r\nb\"\n"},
    {"comma kept inside", "a,b", "\"a,b\"\n"},
    {"TAB inside kept", "a\tb", "\"a\tb\"\n"},
    {"own leading TAB protected", "\tabc", "\"\t\tabc\"\n"},
    {"TAB alone protected", "\t", "\"\t\t\"\n"},
    {"protected cell with its own TAB", "\t0123", "\"\t\t0123\"\n"},
    {"spaces kept after the TAB", " 0123 ", "\"\t 0123 \"\n"},
    {"postal code", "123-4567", "\"\t123-4567\"\n"},
    {"telephone number", "(03) 1234-5678", "\"\t(03) 1234-5678\"\n"},
    {"plain number", "1000", "\"1000\"\n"},
    {"quote after a long plain run", "abcdefghijklmnop\"q", "\"abcdefghijklmnop\"\"q\"\n"},
    {"quote inside an ASCII block", "ab\"cdefghijklmn", "\"ab\"\"cdefghijklmn\"\n"},
    {"NUL byte kept", "a\0b"s, "\"a\0b\"\n"s},
    {"backslash and tilde", "C:\\~", "\"C:\\~\"\n"},
};

// dropped starts true so that each case proves the writer clears it for plain ASCII input.
TEST(SaveBytes, FieldsAreQuotedAndOnlyQuotesEscaped) {
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        for (const FieldCase& c : kFieldCases) {
            bool dropped = true;
            EXPECT_EQ(bytes_of({"h"}, {{c.cell}}, enc, &dropped), "\"h\"\n" + c.line)
                << c.name << " in " << standard_name(enc);
            EXPECT_FALSE(dropped) << c.name;
        }
    }
}

// Short rows are padded with empty fields and long rows cut at the header's width: {"1"} gives
// "1","","", the empty row gives three empty fields, and the five-cell row keeps only 1,2,3.
TEST(SaveBytes, RowsAreEvenedOutToTheHeader) {
    Header header = {"a", "b", "c"};
    Table rows = {{"1"}, {}, {"1", "2", "3", "4", "5"}, {"x", "y", "z"}};
    EXPECT_EQ(bytes_of(header, rows, FileEncoding::Utf8),
              "\"a\",\"b\",\"c\"\n"
              "\"1\",\"\",\"\"\n"
              "\"\",\"\",\"\"\n"
              "\"1\",\"2\",\"3\"\n"
              "\"x\",\"y\",\"z\"\n");
}

// With no rows the output is the header line alone, and header names get the same protection as
// cells: "0123" becomes TAB 0123.
TEST(SaveBytes, HeaderAloneAndHeaderProtected) {
    EXPECT_EQ(bytes_of({"0123", "名前"}, {}, FileEncoding::Utf8), "\"\t0123\",\"名前\"\n");
}

// The emoji vanishes from the output without an error, and the only sign of the loss is dropped
// set to true.
TEST(SaveBytes, ShiftJisDropsWhatItCannotHoldAndSaysSo) {
    bool dropped = false;
    // りんご with an emoji; ¥ becomes 5C as the encoder says.
    std::string bytes = bytes_of({"名前", "値段"}, {{"りんご\U0001F600", "¥100"}},
                                 FileEncoding::ShiftJis, &dropped);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(bytes,
              "\"\x96\xBC\x91\x4F\",\"\x92\x6C\x92\x69\"\n"
              "\"\x82\xE8\x82\xF1\x82\xB2\",\"\x5C\x31\x30\x30\"\n");
}

// What Linux input methods and web pages type is written with the bytes Windows uses.
TEST(SaveBytes, ShiftJisKeepsTheJisFormsOfSixCharacters) {
    // Starts true: all six characters have Shift_JIS bytes, so nothing may be reported as dropped.
    bool dropped = true;
    std::string bytes =
        bytes_of({"h"}, {{"3〜5日でお届け"}, {"—‖¢£¬"}}, FileEncoding::ShiftJis, &dropped);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(bytes,
              "\"h\"\n\"3\x81\x60"
              "5\x93\xFA\x82\xC5\x82\xA8\x93\xCD\x82\xAF\"\n"
              "\"\x81\x5C\x81\x61\x81\x91\x81\x92\x81\xCA\"\n");
    // Decoding with the library's shift_jis_decode shows that these bytes read back as different
    // code points. The round trip does not give back these six characters as typed.
    BigBuffer text;
    ASSERT_TRUE(shift_jis_decode(bytes, text));
    EXPECT_EQ(text.view(), "\"h\"\n\"3～5日でお届け\"\n\"―∥￠￡￢\"\n");
}

// dropped is an OR over every written cell: é in the header alone sets it, as does a no-break
// space in the last row.
TEST(SaveBytes, DroppedFlagComesFromAnyCellTheHeaderIncluded) {
    bool dropped = false;
    bytes_of({"é"}, {{"a"}}, FileEncoding::ShiftJis, &dropped);
    EXPECT_TRUE(dropped);
    bytes_of({"a"}, {{"x"}, {"y"}, {"z\u00A0"}}, FileEncoding::ShiftJis, &dropped);
    EXPECT_TRUE(dropped);
    // Half-width katakana, circled digits and 髙 all have Shift_JIS bytes, so this call resets the
    // flag that the previous one set.
    bytes_of({"商品"}, {{"ｶﾀｶﾅ①髙"}}, FileEncoding::ShiftJis, &dropped);
    EXPECT_FALSE(dropped);
}

// UTF-8 passes every valid character through untouched, including a U+FEFF inside a cell, the
// no-break space and a character beyond the BMP.
TEST(SaveBytes, Utf8KeepsEveryCharacterAndNeverDrops) {
    bool dropped = true;
    std::string cell = "りんご\U0001F600é\u00A0\uFEFF\U00020B9F";
    EXPECT_EQ(bytes_of({"h"}, {{cell}}, FileEncoding::Utf8, &dropped), "\"h\"\n\"" + cell + "\"\n");
    EXPECT_FALSE(dropped);
}

// Protection is decided on the text after dropping. In Shift_JIS "0123😀" loses the emoji, becomes
// "0123" and gets a TAB. In UTF-8 the emoji stays, so the cell is not number-like and gets none.
TEST(SaveBytes, ProtectionSeesTheCellAfterTheFilter) {
    bool dropped = false;
    EXPECT_EQ(bytes_of({"h"}, {{"0123\U0001F600"}}, FileEncoding::ShiftJis, &dropped),
              "\"h\"\n\"\t0123\"\n");
    EXPECT_TRUE(dropped);
    EXPECT_EQ(bytes_of({"h"}, {{"0123\U0001F600"}}, FileEncoding::Utf8),
              "\"h\"\n\"0123\U0001F600\"\n");
    // White space and dropped characters before the digits, and after them.
    EXPECT_EQ(
        bytes_of({"h"}, {{"\U0001F600 \u00A0\u30000123\U0001F600\u3000"}}, FileEncoding::ShiftJis),
        "\"h\"\n\"\t \x81\x40"
        "0123\x81\x40\"\n");
    // A cell made only of dropped characters is written as an empty quoted field rather than
    // failing.
    EXPECT_EQ(bytes_of({"h"}, {{"\U0001F600\u00E9"}}, FileEncoding::ShiftJis), "\"h\"\n\"\"\n");
    // After the emoji is dropped "x0123" starts with a letter, so no TAB is added.
    EXPECT_EQ(bytes_of({"h"}, {{"\U0001F600x0123"}}, FileEncoding::ShiftJis), "\"h\"\n\"x0123\"\n");
    // A TAB that a dropped character hid becomes the first character.
    EXPECT_EQ(bytes_of({"h"}, {{"\U0001F600\tabc"}}, FileEncoding::ShiftJis),
              "\"h\"\n\"\t\tabc\"\n");
    // Dropping an inner character can join digits into a telephone number.
    EXPECT_EQ(bytes_of({"h"}, {{"03\u00E91234\u00E95678"}}, FileEncoding::ShiftJis),
              "\"h\"\n\"\t0312345678\"\n");
    // A dropped character can also be what kept the cell from being a code number.
    EXPECT_EQ(bytes_of({"h"}, {{"1234567\u00E9\"x"}}, FileEncoding::ShiftJis),
              "\"h\"\n\"1234567\"\"x\"\n");
}

// Characters that Shift_JIS drops, put before or after a number-like cell, leave its
// protection as it would be without them.
TEST(SaveBytes, DroppedCharactersAroundNumbersDoNotChangeTheirProtection) {
    // A cell and whether the writer protects it when nothing is dropped. Each case is rerun with
    // dropped characters before and after it.
    struct Case {
        std::string cell;
        bool tab;
    };
    // Each tab flag is the writer's own decision for the bare cell. The dropped characters wrapped
    // around it must not change that decision.
    const Case cases[] = {{"0123", true},    {"(03) 1234-5678", true}, {")1234567", true},
                          {"-123456", true}, {".1234567", true},       {"0.5", true},
                          {"123456", false}, {"/0123", false},         {"+81312345678", false},
                          {"  0123 ", true}, {"abc", false},           {"0", false}};
    // Strings whose characters Shift_JIS drops, as the tests above show for the emoji, é and the
    // no-break space.
    const std::string drop[] = {"\U0001F600", "\u00E9\u00A0"};
    for (const Case& c : cases) {
        // The expected line is the bare cell, prefixed with TAB only when the case says it is
        // protected.
        std::string line = "\"h\"\n\"" + std::string(c.tab ? "\t" : "") + c.cell + "\"\n";
        for (const std::string& d : drop) {
            EXPECT_EQ(bytes_of({"h"}, {{d + c.cell}}, FileEncoding::ShiftJis), line) << c.cell;
            EXPECT_EQ(bytes_of({"h"}, {{c.cell + d}}, FileEncoding::ShiftJis), line) << c.cell;
        }
    }
}

// Each string breaks UTF-8 in one place, as a lone byte, a cut sequence or a sequence the standard
// forbids. A valid "ok" row comes first, so the failure is not limited to the first row.
TEST(SaveBytes, MalformedCellsFailInEitherEncoding) {
    const std::string bad[] = {"\xff",
                               "ab\xC3",
                               "\xED\xA0\x80" /* surrogate */,
                               "\xC0\xAF",
                               "abcdefgh\x80",
                               "\xE0\x9F\xBF" /* overlong */,
                               "\xF0\x8F\xBF\xBF",
                               "\xF4\x90\x80\x80",
                               "あ\xE3\x81",
                               "\xE3\x81あ",
                               "\xF0\x9F\x98"};
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        for (const std::string& cell : bad) {
            EXPECT_EQ(error_of({"h"}, {{"ok"}, {cell}}, enc), not_utf8) << standard_name(enc);
            // The same bytes as a header name also fail, so the header goes through the same check
            // as the cells.
            EXPECT_EQ(error_of({cell}, {}, enc), not_utf8);
        }
    }
}

// Whether a save fails for a cell agrees with the program's own UTF-8 check, for byte
// strings made of valid and broken pieces.
TEST(SaveBytes, FailsExactlyForCellsThatAreNotUtf8) {
    // Whole characters mixed with fragments. Adjacent fragments can join into a valid sequence, so
    // validity is judged by utf8_valid on the finished cell, not by which pieces were picked.
    const std::string pieces[] = {"a",          "\"",       "\t",           "あ",   "é",
                                  "\U0001F600", "\xE3",     "\x81",         "\x80", "\xC2",
                                  "\xED\xA0",   "\xF0\x9F", "\xF4\x8F\xBF", "\xBF", "\xE0\xA0",
                                  "\xE0",       "\xFF",     "\xC1",         "\xF5", "\x98\x80"};
    // Fixed seed: the same 1000 cells on every run.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 1000; ++round) {
        std::string cell;
        for (int n = count(rng); n > 0; --n) cell += pieces[pick(rng)];
        bool valid = utf8_valid(cell);
        for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
            // Default byte order mark and chunk arguments; only success versus failure is compared
            // here.
            auto result = build_save_bytes({"h"}, rows_of({{cell}}), enc);
            EXPECT_EQ(std::holds_alternative<SaveBytes>(result), valid)
                << testing::PrintToString(cell) << " in " << standard_name(enc);
        }
    }
}

// A header with no names fails with write_failed even when there are rows, and also when there are
// none.
TEST(SaveBytes, HeaderWithoutNamesIsRefused) {
    EXPECT_EQ(error_of({}, {{"a"}}, FileEncoding::Utf8), write_failed);
    EXPECT_EQ(error_of({}, {}, FileEncoding::ShiftJis), write_failed);
}

// The output is sized from the cells' lengths; doubled quotes make it grow past that.
TEST(SaveBytes, ManyQuotesGrowTheBufferPastItsEstimate) {
    // A cell of a million quotes is written as two million quote bytes between its enclosing
    // quotes. The second row's missing cell becomes "".
    std::string quotes(1000000, '"');
    std::string text(1000000, 'x');
    std::string q2(2000000, '"');
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        std::string bytes = bytes_of({"h", "i"}, {{quotes, text}, {quotes}, {text, quotes}}, enc);
        EXPECT_EQ(bytes, "\"h\",\"i\"\n\"" + q2 + "\",\"" + text + "\"\n\"" + q2 + "\",\"\"\n\"" +
                             text + "\",\"" + q2 + "\"\n")
            << standard_name(enc);
    }
}

// ---- the same result as doing the save's steps one after the other

std::string shift_jis_bytes(std::string_view text) {
    // Reference Shift_JIS encoder for text that encode_dropping has already filtered. Every code
    // point must encode, so a zero count means the filter let through a character it should have
    // dropped.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        CodePointAt c = decode_utf8(text, i);
        unsigned char b[2];
        int n = shift_jis_encode(c.cp, b);
        EXPECT_GT(n, 0) << "filtered text still holds U+" << std::hex
                        << static_cast<unsigned>(c.cp);
        out.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
        // Advance by the decoded character's byte length to reach the start of the next code
        // point.
        i += c.size;
    }
    return out;
}

// The save done one step at a time. The header becomes the first record and each row is resized to
// the header's width, padding or cutting. Each cell is filtered, then protected, then
// quote-doubled and wrapped. The whole text is encoded at the end, and no byte order mark is
// added.
std::string step_by_step(const Header& header, const Table& rows, FileEncoding enc, bool& dropped) {
    Table table = {std::vector<std::string>(header.begin(), header.end())};
    for (auto r : rows) {
        r.resize(header.size());
        table.push_back(r);
    }
    std::string text;
    dropped = false;
    for (const auto& record : table) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            FilteredText f = encode_dropping(record[i], enc);
            // Any dropped character in any cell, header included, sets the flag for the whole
            // save.
            dropped = dropped || f.dropped;
            std::string cell = protect_cell(f.text);
            text += '"';
            for (char c : cell) text += c == '"' ? "\"\""s : std::string(1, c);
            text += '"';
            // A comma after every field but the last; the last field ends the record with LF.
            text += i + 1 == record.size() ? '\n' : ',';
        }
    }
    // Quotes, commas and LF are ASCII, so they can be added to the UTF-8 text before the whole of
    // it is converted to Shift_JIS.
    return enc == FileEncoding::Utf8 ? text : shift_jis_bytes(text);
}

// Pieces of product-list cells, chosen for the rules they touch.
const std::vector<std::string> kPieces = {"0123",
                                          "00",
                                          "0",
                                          "1",
                                          "123-4567",
                                          "03-1234-5678",
                                          "(03) 1234-5678",
                                          "090.1234.5678",
                                          "1,000",
                                          "2024/01/02",
                                          "01/02",
                                          "\t",
                                          "\t\t",
                                          "\"",
                                          "\"\"",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          " ",
                                          "\u3000",
                                          "\u00A0",
                                          "\u0085",
                                          "商品",
                                          "ソ",
                                          "表",
                                          "ｶﾅ",
                                          "①",
                                          "髙",
                                          "\U0001F600",
                                          "¥",
                                          "‾",
                                          "−",
                                          "〜",
                                          "—‖",
                                          "¢£¬",
                                          "é",
                                          "\uFEFF",
                                          "\U00020B9F",
                                          "a",
                                          "<p class=\"x\">",
                                          ",",
                                          "-",
                                          "/",
                                          ".",
                                          "(",
                                          ")",
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                          "０１２３"};

// Zero to four pieces, so empty cells are common and joined pieces create new character
// neighbourhoods.
std::string random_cell(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(0, 4);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    std::string cell;
    for (int n = count(rng); n > 0; --n) cell += kPieces[piece(rng)];
    return cell;
}

// A random header and rows, kept together so one table can be saved in both encodings and
// compared.
struct Generated {
    Header header;
    Table rows;
};

// Width 1 to 6 and 0 to 12 rows. Header names are random cells too, so they also meet protection
// and dropping.
Generated random_table(std::mt19937& rng) {
    std::uniform_int_distribution<int> width(1, 6), height(0, 12), ragged(0, 3);
    Generated g;
    int w = width(rng);
    for (int i = 0; i < w; ++i) g.header.push_back(random_cell(rng));
    for (int r = height(rng); r > 0; --r) {
        // Some rows shorter or longer than the header.
        int cells = ragged(rng) == 0 ? std::uniform_int_distribution<int>(0, w + 2)(rng) : w;
        std::vector<std::string> row;
        for (int i = 0; i < cells; ++i) row.push_back(random_cell(rng));
        g.rows.push_back(row);
    }
    return g;
}

// Whatever the chunk size: small chunks put most cells across chunk boundaries, and make
// many cells longer than a chunk, which are written in slices.
TEST(SaveBytes, SameAsTheStepsOneAfterTheOther) {
    // Fixed seed: the same 400 tables on every run.
    std::mt19937 rng(20240101);
    for (int round = 0; round < 400; ++round) {
        Generated g = random_table(rng);
        for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
            bool expected_dropped = false;
            std::string expected = step_by_step(g.header, g.rows, enc, expected_dropped);
            // Besides the writer's own chunk size, 64 and 101 put most cells across chunk ends;
            // 101 also lands off any power-of-two boundary.
            for (std::size_t chunk : {save_chunk, std::size_t{64}, std::size_t{101}}) {
                // Starts as the opposite of the expected value, so a writer that never sets the
                // flag cannot pass by chance.
                bool dropped = !expected_dropped;
                EXPECT_EQ(bytes_of(g.header, g.rows, enc, &dropped, chunk), expected)
                    << "round " << round << " in " << standard_name(enc) << ", chunk " << chunk;
                EXPECT_EQ(dropped, expected_dropped) << "round " << round << ", chunk " << chunk;
            }
        }
    }
}

// Cells far longer than a chunk: multi-byte characters on every slice boundary, quotes,
// dropped characters, and the protection decided before the first slice is written.
TEST(SaveBytes, CellsLongerThanAChunkAreWrittenInSlices) {
    // Units mixing multi-byte characters, quotes and a character that Shift_JIS drops. The 0 to 4
    // x's after each shift every following unit, so characters and quotes fall on every offset of
    // a slice.
    const std::string units[] = {"あ\"", "😀", "ab\"c", "é"};
    std::string mixed;
    for (int i = 0; i < 3000; ++i)
        mixed += units[i % 4] + std::string(static_cast<std::size_t>(i % 5), 'x');
    // A leading zero makes this long cell protected. Its TAB must appear once, before the first
    // slice, with the rest of the digits after it.
    const std::string digits = "0" + std::string(5000, '1');
    const std::string tabbed = "\t" + std::string(5000, 'y');
    // In Shift_JIS the emoji is dropped and the TAB becomes the cell's first character, so the
    // cell gains a protecting TAB. In UTF-8 it keeps its emoji and gets none.
    const std::string hidden_tab = "😀\t" + std::string(5000, '7');
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        Table rows = {{mixed, "s"}, {digits, tabbed}, {hidden_tab}};
        bool expected_dropped = false;
        std::string expected = step_by_step({"h", "i"}, rows, enc, expected_dropped);
        for (std::size_t chunk : {std::size_t{64}, std::size_t{1000}, std::size_t{4099}}) {
            bool dropped = !expected_dropped;
            std::string got = bytes_of({"h", "i"}, rows, enc, &dropped, chunk);
            // Compared with == so that a failure does not print these very long strings.
            EXPECT_TRUE(got == expected) << standard_name(enc) << ", chunk " << chunk;
            EXPECT_EQ(dropped, expected_dropped);
        }
    }
}

TEST(SaveBytes, ChunksAreHandedOnAtTheirSizeAndARefusalStops) {
    // 5000 identical rows, enough bytes for many 4096-byte chunks.
    Table rows(5000, {"商品の説明", "0123", "1,000"});
    Rows table = rows_of(rows);
    std::vector<std::size_t> sizes;
    std::string joined;
    auto result = write_save_csv(
        {"a", "b", "c"}, table, FileEncoding::Utf8, false,
        [&](std::string_view c) {
            // The sink records each chunk's size and joins the chunks, so both the size limit and
            // the concatenated bytes can be checked.
            sizes.push_back(c.size());
            joined += c;
            return true;
        },
        4096);
    ASSERT_TRUE(std::holds_alternative<CsvWritten>(result));
    ASSERT_GT(sizes.size(), 10u);
    // No chunk exceeds the requested size. Shorter chunks are allowed, including the last.
    for (std::size_t n : sizes) EXPECT_LE(n, 4096u);
    EXPECT_EQ(joined, bytes_of({"a", "b", "c"}, rows, FileEncoding::Utf8));

    int calls = 0;
    result = write_save_csv(
        {"a", "b", "c"}, table, FileEncoding::Utf8, false,
        [&](std::string_view) { return ++calls < 3; }, 4096);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), write_failed);
    // The writer makes no further sink calls after the refusal and returns write_failed.
    EXPECT_EQ(calls, 3);
}

// Rows are made in blocks on several threads and written in order; a failure in any block
// ends the save with its error, and a refusing sink stops the threads.
TEST(SaveBytes, BlocksMadeOnThreadsComeOutInOrderThread) {
    Table rows;
    // Every seventh row holds an emoji before "0123", which is dropped and then protected in
    // Shift_JIS. The third column's length runs 0 to 299, so rows differ in size.
    for (int i = 0; i < 3000; ++i)
        rows.push_back({std::to_string(i), i % 7 == 0 ? "😀0123" : "商品",
                        std::string(static_cast<std::size_t>(i % 300), 'x')});
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        bool expected_dropped = false;
        std::string expected = step_by_step({"n", "a", "b"}, rows, enc, expected_dropped);
        bool dropped = !expected_dropped;
        EXPECT_TRUE(bytes_of({"n", "a", "b"}, rows, enc, &dropped, 512) == expected);
        EXPECT_EQ(dropped, expected_dropped);
    }
    Table bad = rows;
    // One broken cell late in the table still turns the whole save into the not_utf8 error.
    bad[2500][1] = "\xff";
    EXPECT_EQ(error_of({"n", "a", "b"}, bad, FileEncoding::ShiftJis, 512), not_utf8);
    int calls = 0;
    auto result = write_save_csv(
        {"n", "a", "b"}, rows_of(rows), FileEncoding::Utf8, false,
        [&](std::string_view) { return ++calls < 5; }, 512);
    EXPECT_EQ(std::get<std::string>(result), write_failed);
    EXPECT_EQ(calls, 5);
}

// The bytes of every kind of cell, converted 16 bytes or a character at a time on many
// threads, are those of the steps done one after the other: ASCII runs of every length
// around multi-byte characters and quotes, so that every run ends at every place of the
// wide copy; the six characters with Windows bytes; dropped characters; protection.
TEST(SaveBytes, ConvertingSaveIsByteIdenticalToThePlainWriter) {
    // Multi-byte characters, the six characters with Windows bytes, dropped characters, a quote,
    // TAB, CR LF and the full-width space, each surrounded by ASCII runs below.
    const std::string around[] = {"あ", "〜",   "—",      "‖",          "¢",          "£",
                                  "¬",  "ｶ",    "é",      "\U0001F600", "\U00020B9F", "\"",
                                  "\t", "\r\n", "\u3000", "¥",          "‾"};
    Table rows;
    // Run lengths 0 to 70 in a letter chosen by k, so each character meets ASCII runs of every
    // length before and after it.
    for (std::size_t n = 0; n <= 70; ++n) {
        for (std::size_t k = 0; k < std::size(around); ++k) {
            const std::string& c = around[k];
            std::string run(n, static_cast<char>('a' + k % 26));
            // Five cell shapes: run before the character, run after, the pair twice, a number-like
            // form with n%7 zeros before "12", and quoted characters padded with 70-n z's.
            rows.push_back({run + c, c + run, run + c + run + c, std::string(n % 7, '0') + "12" + c,
                            run + "\"" + c + "\"" + std::string(70 - n, 'z')});
        }
    }
    // Protection cases next to each other: a plain code number, one with its own TAB, "00", a
    // telephone number and digits behind a dropped emoji.
    rows.push_back({"0123", "\t0123", "00", "(03) 1234-5678", "\U0001F6000123"});
    // Empty cell, only quotes, a single quote, all six characters with Windows bytes together, and
    // a TAB alone.
    rows.push_back({"", "\"\"", "\"", "〜—‖¢£¬", "\t"});
    // Long cells across chunk and slice ends.
    std::string long_mixed;
    // 20000 pieces of 0 to 70 x's, each followed by one of the characters above, make a cell far
    // longer than any chunk tried.
    for (int i = 0; i < 20000; ++i)
        long_mixed +=
            std::string(static_cast<std::size_t>(i % 71), 'x') + around[i % std::size(around)];
    rows.push_back(
        {long_mixed, "1", long_mixed.substr(0, 70001), "0" + std::string(9000, '9'), "〜"});
    const Header header = {"品番", "〜名前", "説明", "価格", "備考"};
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        bool expected_dropped = false;
        const std::string expected = step_by_step(header, rows, enc, expected_dropped);
        for (std::size_t chunk : {std::size_t{64}, std::size_t{100}, std::size_t{4096},
                                  std::size_t{65536}, save_chunk}) {
            bool dropped = !expected_dropped;
            const std::string got = bytes_of(header, rows, enc, &dropped, chunk);
            // Sizes are checked first, so the mismatch below reads within both strings.
            ASSERT_EQ(got.size(), expected.size()) << standard_name(enc) << ", chunk " << chunk;
            EXPECT_TRUE(got == expected)
                << standard_name(enc) << ", chunk " << chunk << ", first difference at "
                << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
            EXPECT_EQ(dropped, expected_dropped) << standard_name(enc) << ", chunk " << chunk;
        }
    }
}

// A table that the writer cuts into many blocks, with one long cell holding bytes that are
// not UTF-8 at its start, middle or end: the save fails with the writer's text, in either
// encoding, whichever thread writes the cell. Such a cell once crashed the save.
TEST(SaveBytes, BrokenBytesInLongCellsOfManyBlocksGiveTheErrorText) {
    const std::string cut_short = "\xE3\x81";
    const std::string broken[] = {"\xFF", cut_short, "\xED\xA0\x80", "\x80"};
    // 300000 short rows, so the writer cuts the table into many blocks.
    Table base(300000, {std::string(40, 'c'), "1"});
    for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
        // Exactly the cell that crashed it.
        {
            Table rows = base;
            rows[150000][0] = std::string(600000, 'a') + "\xFF";
            EXPECT_EQ(error_of({"a", "b"}, rows, enc), not_utf8) << standard_name(enc);
        }
        int n = 0;
        // Lengths of 512 KiB, 600000 bytes, one byte past 1 MiB and 2 MiB.
        for (std::size_t length : {std::size_t{512} << 10, std::size_t{600000},
                                   (std::size_t{1} << 20) + 1, std::size_t{2} << 20}) {
            // The broken bytes go at the start, the middle or the end of the cell.
            for (std::size_t at : {std::size_t{0}, length / 2, length}) {
                const std::string& bad = broken[n % std::size(broken)];
                std::string cell(length, 'a');
                cell.insert(at, bad);
                // First, middle and last row; either column.
                std::size_t row = std::size_t(n % 3) * (base.size() - 1) / 2;
                Rows rows = rows_of(base);
                const std::size_t col = n % 2;
                // Only that one cell changes; every other row stays valid.
                rows[row] = rows[row].with_cell(col, cell);
                for (std::size_t chunk : {save_chunk, std::size_t{1} << 20}) {
                    auto result = build_save_bytes({"a", "b"}, rows, enc, false, chunk);
                    ASSERT_TRUE(std::holds_alternative<std::string>(result));
                    EXPECT_EQ(std::get<std::string>(result), not_utf8)
                        << standard_name(enc) << ", length " << length << " at " << at << ", row "
                        << row << ", chunk " << chunk;
                }
                ++n;
            }
        }
    }
}

// A row that stores fewer cells than the header has names is written at the header's width.
TEST(SaveBytes, ShortRowsGetEmptyFieldsUpToTheHeader) {
    // Row() stores no cells and the first row stores one. Both are written three fields wide with
    // empty fields after their stored cells.
    std::string_view cells[] = {"1"};
    Rows rows = {Row::from_cells(cells), Row()};
    auto result = build_save_bytes({"a", "b", "c"}, rows, FileEncoding::ShiftJis);
    ASSERT_TRUE(std::holds_alternative<SaveBytes>(result));
    EXPECT_EQ(std::get<SaveBytes>(result).bytes.view(),
              "\"a\",\"b\",\"c\"\n\"1\",\"\",\"\"\n\"\",\"\",\"\"\n");
}

// The byte order mark is written only for UTF-8 with the flag set. Shift_JIS output starts with
// the header even when it is asked for.
TEST(SaveBytes, ByteOrderMarkOnlyForUtf8WhenAskedFor) {
    const struct {
        FileEncoding enc;
        bool bom;
        std::string start;
    } cases[] = {{FileEncoding::Utf8, true, "\xEF\xBB\xBF\"h\"\n"},
                 {FileEncoding::Utf8, false, "\"h\"\n"},
                 {FileEncoding::ShiftJis, true, "\"h\"\n"}};
    for (const auto& c : cases) {
        auto result = build_save_bytes({"h"}, rows_of({{"x"}}), c.enc, c.bom, 64);
        ASSERT_TRUE(std::holds_alternative<SaveBytes>(result));
        EXPECT_EQ(std::get<SaveBytes>(result).bytes.view(), c.start + "\"x\"\n")
            << standard_name(c.enc) << " " << c.bom;
    }
}

// ---- reading the bytes back

// Characters the encoder writes with the bytes of another character, and that character.
constexpr std::pair<char32_t, char32_t> shared_bytes[] = {
    {0x00A5, U'\\'},  {0x203E, U'~'},   {0x2212, 0xFF0D}, {0x301C, 0xFF5E}, {0x2014, 0x2015},
    {0x2016, 0x2225}, {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}};

// Linear scan of the pairs: true when c is written with another character's bytes.
bool shares_bytes(char32_t c) {
    for (auto [from, to] : shared_bytes)
        if (c == from) return true;
    return false;
}

// The character a reader gets back for c: its partner in the pairs, or c itself.
char32_t read_back_as(char32_t c) {
    for (auto [from, to] : shared_bytes)
        if (c == from) return to;
    return c;
}

// The Shift_JIS decoder as the inverse of the encoder: every byte sequence the encoder
// writes decodes to the one character that has it as its own; the characters the encoder
// maps onto another's bytes are left out.
const std::map<unsigned, char32_t>& shift_jis_inverse() {
    // Built once, on first use, as a function-local static. The loop covers the BMP, skipping
    // surrogates and characters that share another's bytes, so each byte sequence maps to its own
    // character. A one-byte result is its key; a two-byte one packs lead byte high and trail byte
    // low.
    static const std::map<unsigned, char32_t> inverse = [] {
        std::map<unsigned, char32_t> m;
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || shares_bytes(c)) continue;
            unsigned char b[2];
            int n = shift_jis_encode(c, b);
            // Characters the encoder cannot write have no key.
            if (n == 0) continue;
            unsigned key = n == 1 ? b[0] : (unsigned{b[0]} << 8 | b[1]);
            m.emplace(key, c);
        }
        return m;
    }();
    return inverse;
}

// Decodes with the inverse map. Bytes up to 0x80 and from 0xA1 to 0xDF stand alone; others lead a
// two-byte pair.
std::string decode_shift_jis(std::string_view bytes) {
    const auto& inverse = shift_jis_inverse();
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        bool single = b <= 0x80 || (b >= 0xA1 && b <= 0xDF);
        unsigned key = b;
        if (!single) {
            // A marker string instead of text, so the table comparison fails and the marker shows
            // where decoding stopped.
            if (i + 1 >= bytes.size()) return "<lone lead byte>";
            key = unsigned{b} << 8 | static_cast<unsigned char>(bytes[i + 1]);
        }
        auto it = inverse.find(key);
        if (it == inverse.end()) return "<unknown bytes>";
        append_utf8(text, it->second);
        i += single ? 1 : 2;
    }
    return text;
}

// The reading rules: "," between fields, double-quoted fields with "" for a quote and text
// after the closing quote appended, records ended by CR, LF or CR LF, no record for an
// empty line, one U+FEFF skipped at the start, one leading TAB removed from every field.
Table read_back(std::string_view text) {
    // The three bytes are the UTF-8 form of U+FEFF; only one is skipped.
    if (text.substr(0, 3) == "\uFEFF") text.remove_prefix(3);
    Table records;
    std::vector<std::string> record;
    std::string field;
    // False between records, so CR and LF there are skipped and an empty line yields no record.
    bool in_record = false;
    auto end_field = [&] {
        // Removing one leading TAB undoes the writer's protection, while a cell's own TAB, written
        // as TAB TAB, keeps one.
        if (!field.empty() && field[0] == '\t') field.erase(0, 1);
        record.push_back(field);
        field.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!in_record && (text[i] == '\r' || text[i] == '\n')) {
            ++i;
            continue;
        }
        in_record = true;
        // After the opening quote, "" becomes one quote and a lone quote ends the quoted part.
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        }
        // Any text up to the next comma or line end is appended to the field, quoted part or not.
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
            field += text[i++];
        end_field();
        if (i < text.size() && text[i] == ',') {
            ++i;
            // A comma at the very end of the text still ends a final empty field.
            if (i == text.size()) end_field();
            continue;
        }
        records.push_back(record);
        record.clear();
        in_record = false;
        // CR LF is consumed as one record end; a lone CR or LF also ends the record.
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (i < text.size()) ++i;
    }
    if (in_record) records.push_back(record);
    return records;
}

// What a cell looks like after saving and reading again: the filtered text, its own leading
// TAB included; the encoder's shared byte sequences.
std::string after_round_trip(const std::string& cell, FileEncoding enc) {
    // The filtered text. Shift_JIS then replaces each character that shares bytes with the one the
    // decoder returns. The protecting TAB is not added, because read_back removes it.
    std::string t = encode_dropping(cell, enc).text;
    if (enc == FileEncoding::ShiftJis) {
        std::string out;
        for (std::size_t i = 0; i < t.size();) {
            CodePointAt c = decode_utf8(t, i);
            append_utf8(out, read_back_as(c.cp));
            i += c.size;
        }
        t = out;
    }
    return t;
}

// The table as read back: header names and cells pass through the round trip, and rows are padded
// or cut to the header's width, as the writer does.
Table expected_table(const Generated& g, FileEncoding enc) {
    Table out;
    std::vector<std::string> header;
    for (const auto& name : g.header) header.push_back(after_round_trip(name, enc));
    out.push_back(header);
    for (auto row : g.rows) {
        row.resize(g.header.size());
        for (auto& cell : row) cell = after_round_trip(cell, enc);
        out.push_back(row);
    }
    return out;
}

TEST(SaveBytes, ReadingTheBytesBackGivesTheTable) {
    // Fixed seed: the same 400 tables on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        Generated g = random_table(rng);
        for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
            std::string bytes = bytes_of(g.header, g.rows, enc);
            // Shift_JIS bytes go through the local inverse decoder. The text is then parsed by
            // read_back and compared with the table expected after the round trip.
            std::string text = enc == FileEncoding::Utf8 ? bytes : decode_shift_jis(bytes);
            EXPECT_EQ(read_back(text), expected_table(g, enc))
                << "round " << round << " in " << standard_name(enc);
        }
    }
}

// The reader of the program itself agrees: what is saved loads back.
TEST(SaveBytes, TheProgramsOwnReaderReadsTheSavedTable) {
    std::mt19937 rng(99);
    for (int round = 0; round < 100; ++round) {
        Generated g = random_table(rng);
        std::string bytes = bytes_of(g.header, g.rows, FileEncoding::Utf8);
        // The bytes are copied into a shared buffer that read_csv_in_place gets as a mutable span,
        // along with the shared_ptr that owns that buffer.
        auto buffer = std::make_shared<std::string>(bytes);
        CsvReadResult read =
            read_csv_in_place(std::span<char>(buffer->data(), buffer->size()), buffer);
        ASSERT_TRUE(std::holds_alternative<CsvTable>(read));
        const CsvTable& t = std::get<CsvTable>(read);
        // The reader's header and each row's strings make a table of the same shape as
        // expected_table's, UTF-8 only.
        Table got = {t.header};
        for (const Row& r : t.rows) got.push_back(r.to_strings());
        EXPECT_EQ(got, expected_table(g, FileEncoding::Utf8)) << "round " << round;
    }
}

// Random tables of random bytes, cell lengths, places and chunk sizes: the save never
// crashes, fails exactly when a written cell is not UTF-8, and otherwise reads back as the
// table.
TEST(SaveBytes, RandomBytesAnywhereNeverCrashTheWriter) {
    // The first ten pieces are valid UTF-8; the pieces from index first_broken on are broken
    // bytes.
    const std::string pieces[] = {
        "a", "商品", "\"",       "\t",           "0",    "\U0001F600", "〜",          "\r\n", ",",
        "ｶ", "\xFF", "\xE3\x81", "\xED\xA0\x80", "\x80", "\xC0\xAF",   "\xF0\x9F\x98"};
    const std::size_t first_broken = 10;
    const std::size_t chunks[] = {64, 257, 4096, 65536, std::size_t{1} << 20};
    std::mt19937 rng(20240611);
    // A uniform index from 0 to n-1, drawn from the shared rng.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 40; ++round) {
        const std::size_t width = 1 + pick(4);
        const std::size_t height = pick(1500);
        // About half the rounds may contain broken bytes; the rest never do.
        const bool with_broken = pick(2) == 0;
        bool valid = true;
        // counts is false for cells past the header's width. Those cells are never written, so
        // broken bytes in them must not make the save fail.
        auto random_cell = [&](bool counts) {
            std::string cell;
            // Now and then a long cell: far longer than a small chunk, or a block.
            const std::size_t length = pick(300) == 0 ? pick(200000) : pick(40);
            while (cell.size() < length) {
                if (pick(8) == 0) {
                    cell += std::string(pick(80), 'x');
                    continue;
                }
                std::size_t k = pick(with_broken ? std::size(pieces) : first_broken);
                // Broken bytes stay rare, so that many tables have none.
                if (k >= first_broken && pick(200) != 0) k = 0;
                if (k >= first_broken && counts) valid = false;
                cell += pieces[k];
            }
            return cell;
        };
        Header header;
        for (std::size_t i = 0; i < width; ++i) header.push_back(random_cell(true));
        Generated g{header, {}};
        for (std::size_t r = 0; r < height; ++r) {
            // Cells past the header's width are never written.
            const std::size_t cells = pick(5) == 0 ? pick(width + 3) : width;
            std::vector<std::string> row;
            for (std::size_t i = 0; i < cells; ++i) row.push_back(random_cell(i < width));
            g.rows.push_back(std::move(row));
        }
        // One chunk size per round, from 64 bytes to 1 MiB.
        const std::size_t chunk = chunks[pick(std::size(chunks))];
        for (FileEncoding enc : {FileEncoding::Utf8, FileEncoding::ShiftJis}) {
            auto result = build_save_bytes(g.header, rows_of(g.rows), enc, false, chunk);
            ASSERT_EQ(std::holds_alternative<SaveBytes>(result), valid)
                << "round " << round << " in " << standard_name(enc) << ", chunk " << chunk;
            if (!valid) {
                EXPECT_EQ(std::get<std::string>(result), not_utf8);
                // A failed save has no bytes to read back.
                continue;
            }
            std::string bytes(std::get<SaveBytes>(result).bytes.view());
            std::string text = enc == FileEncoding::Utf8 ? bytes : decode_shift_jis(bytes);
            EXPECT_TRUE(read_back(text) == expected_table(g, enc))
                << "round " << round << " in " << standard_name(enc) << ", chunk " << chunk;
        }
    }
}

}  // namespace
}  // namespace mireldon

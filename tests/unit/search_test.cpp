#include "model/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "icu_lower_reference.h"
#include "model/shown_rows.h"
#include "model/text_space.h"

namespace mireldon {
namespace {

using Hits = std::vector<SearchHit>;

Row row(std::initializer_list<std::string_view> cells) { return Row::from_cells(cells); }

// Rows of one cell each; the rows whose cell the query finds.
std::vector<std::size_t> rows_found(const Rows& rows, std::string_view query) {
    std::vector<std::size_t> out;
    for (const SearchHit& h : find_hits(rows, {0}, std::nullopt, query)) out.push_back(h.row);
    return out;
}

Rows one_cell_rows(const std::vector<std::string>& cells) {
    Rows rows;
    for (const std::string& c : cells) rows.push_back(Row::from_cells({std::string_view(c)}));
    return rows;
}

struct QueryCase {
    const char* what;
    std::string query;
    std::vector<std::size_t> rows;
};

void expect_cases(const Rows& rows, const std::vector<QueryCase>& cases) {
    for (const QueryCase& c : cases) EXPECT_EQ(rows_found(rows, c.query), c.rows) << c.what;
}

TEST(FindHits, CaseIsIgnoredTheQueryIsTrimmedAndCellsAreNot) {
    const Rows rows = one_cell_rows({
        "abc",         // 0
        "xAbCx",       // 1
        "  abc  ",     // 2
        "ａｂｃ",      // 3 full-width
        "ab c",        // 4
        "AB",          // 5
        "ＡＢＣ商品",  // 6 full-width capitals
        "a\u200Bbc",   // 7 zero-width space inside
    });
    expect_cases(rows, {
                           {"plain", "abc", {0, 1, 2}},
                           {"capitals", "ABC", {0, 1, 2}},
                           {"blanks around", "  ABC  ", {0, 1, 2}},
                           {"tab and line break around", "\tAbc\r\n", {0, 1, 2}},
                           {"U+3000 and U+0085 around", "\u3000abc\u0085", {0, 1, 2}},
                           {"other white space around", "\u00A0\u2003abc\u2029\u205F", {0, 1, 2}},
                           {"full-width capitals", "ＡＢＣ", {3, 6}},
                           {"full-width small", "ａｂｃ", {3, 6}},
                           {"zero-width space is kept", "\u200Bbc", {7}},
                           {"inner blank kept", "b c", {4}},
                       });
}

TEST(FindHits, QueryWithAnInnerBlankNeedsThatBlank) {
    const Rows rows = one_cell_rows({
        "Red Shirt L",     // 0
        "red  shirt",      // 1 two blanks
        "redshirt",        // 2
        "red\u3000shirt",  // 3 ideographic space
        "  RED SHIRT  ",   // 4
        "red\tshirt",      // 5
        "shirt red",       // 6
    });
    expect_cases(rows, {
                           {"one blank", "red shirt", {0, 4}},
                           {"ideographic blank", "RED\u3000SHIRT", {3}},
                           {"two blanks", " red  shirt ", {1}},
                       });
}

TEST(FindHits, EmptyOrBlankQueryFindsNothing) {
    const Rows rows = one_cell_rows({"", " ", "\u3000", "abc"});
    for (const char* q : {"", " ", "\t\t", "\u3000", "\u0085", " \u3000\u00A0\n"})
        EXPECT_TRUE(find_hits(rows, {0}, std::nullopt, q).empty()) << q;
}

TEST(FindHits, ExpandingAndContextualLowerCaseAsUnicodeSays) {
    const Rows rows = one_cell_rows({
        "ΟΔΟΣ",        // 0 → οδος (final sigma)
        "οδος",        // 1
        "οδοσ",        // 2 a small sigma stays as it is
        "ΟΔΟΣΑ",       // 3 → οδοσα
        "ΟΔΟΣ ΑΓΙΟΥ",  // 4 → οδος αγιου
        "Σ",           // 5 → σ, nothing cased before it
        "İSTANBUL",    // 6 → i̇stanbul
        "i\u0307",     // 7
        "I",           // 8
        "ı",           // 9 dotless i
        "\u212A",      // 10 Kelvin sign → k
        "K",           // 11
        "ẞ",           // 12 → ß
        "\u212B",      // 13 Angstrom sign → å
    });
    expect_cases(rows, {
                           {"final sigma query", "ΟΔΟΣ", {0, 1, 4}},
                           {"small final sigma", "ς", {0, 1, 4}},
                           {"lone capital sigma", "Σ", {2, 3, 5}},
                           {"small sigma", "σ", {2, 3, 5}},
                           {"capital I with dot", "İ", {6, 7}},
                           {"dotted i from the capital", "i\u0307s", {6}},
                           {"the combining dot alone", "\u0307", {6, 7}},
                           {"i is in the lowered capital I with dot", "i", {6, 7, 8}},
                           {"the dot stands between i and s", "istanbul", {}},
                           {"after the dot", "STANBUL", {6}},
                           {"dotless i is its own letter", "ı", {9}},
                           {"Kelvin sign lowers to k", "k", {10, 11}},
                           {"Kelvin sign query", "\u212A", {10, 11}},
                           {"sharp s", "ß", {12}},
                           {"Angstrom sign lowers to a with ring", "å", {13}},
                       });
}

// The capital I with dot above and the Kelvin sign give small ASCII letters: a query of
// ASCII letters must find them where their whole lowered form fits.
TEST(FindHits, LettersFromOtherCodePointsAreFound) {
    const Rows rows = one_cell_rows({
        "Xİ",          // 0 → xi̇
        "İK",          // 1 → i̇k
        "\u212Aİ",     // 2 → ki̇
        "PİNK",        // 3 → pi̇nk
        "SİLK\u212A",  // 4 → si̇lkk
        "kİ\u0307",    // 5 → ki̇̇
    });
    expect_cases(rows, {
                           {"i ends the query", "xi", {0}},
                           {"i before another letter", "ik", {}},
                           {"Kelvin sign then i", "ki", {2, 5}},
                           {"i inside a word", "pink", {}},
                           {"around the dot", "nk", {3}},
                           {"double k", "lkk", {4}},
                           {"one letter", "i", {0, 1, 2, 3, 4, 5}},
                       });
}

TEST(FindHits, HiddenColumnsAndFilteredRowsGiveNoHits) {
    const Rows rows = {
        row({"A-1", "赤いシャツ", ""}),          // 0 blank in column 2
        row({"A-2", "赤いシャツ", "在庫あり"}),  // 1
        row({"A-3 赤", "青いシャツ"}),           // 2 too short: blank in column 2
        row({"A-4", "シャツ", "\u3000"}),        // 3 blank in column 2
    };
    struct Case {
        const char* what;
        std::vector<std::size_t> order;
        std::optional<std::size_t> filter;
        std::string query;
        Hits hits;
    };
    const std::vector<Case> cases = {
        {"all shown", {0, 1, 2}, std::nullopt, "赤", {{0, 1}, {1, 1}, {2, 0}}},
        {"column 1 hidden", {0, 2}, std::nullopt, "赤", {{2, 0}}},
        {"filter hides row 1", {0, 1, 2}, 2, "赤", {{0, 1}, {2, 0}}},
        {"filter and hidden column", {1}, 2, "シャツ", {{0, 0}, {2, 0}, {3, 0}}},
        {"a column no row has", {5, 1}, std::nullopt, "シャツ", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"no columns visible", {}, std::nullopt, "赤", {}},
        {"filter on a column no row has", {0}, 9, "a-", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_hits(rows, c.order, c.filter, c.query), c.hits) << c.what;
}

TEST(FindHits, HitsRunRowByRowThenByVisiblePositionOnePerCell) {
    const Rows rows = {
        row({"aa", "b", "aaa a"}),
        row({"", "A", "x"}),
        row({"a", "a", "a"}),
    };
    // Columns shown in the order 2, 0, 1: the hit's column is the shown position.
    EXPECT_EQ(find_hits(rows, {2, 0, 1}, std::nullopt, "a"),
              (Hits{{0, 0}, {0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    // A column shown twice gives a hit at each of its positions.
    EXPECT_EQ(find_hits(rows, {1, 1}, std::nullopt, "A"), (Hits{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
}

TEST(FindHits, JapaneseAndMixedQueries) {
    const Rows rows = one_cell_rows({
        "【送料無料】Tシャツ",              // 0
        "<p>送料無料キャンペーン</p>",      // 1
        "送料別",                           // 2
        "ＴシャツＳサイズ",                 // 3
        "tシャツ",                          // 4
        "ｶﾞｯｺｳ",                            // 5 half-width
        "送料無料 FREE SHIPPING 送料無料",  // 6
    });
    expect_cases(rows, {
                           {"kanji", "送料無料", {0, 1, 6}},
                           {"kanji and ASCII", "】tシャツ", {0}},
                           {"ASCII letter then kana", "Tシャツ", {0, 4}},
                           {"full-width letter then kana", "ｔシャツ", {3}},
                           {"half-width kana are not full-width", "ガッコウ", {}},
                           {"half-width kana", "ｶﾞｯ", {5}},
                           {"HTML", "<P>送料", {1}},
                           {"ASCII words", "free shipping", {6}},
                       });
}

TEST(FindHits, QueriesMixingLettersOfSeveralKinds) {
    const std::string ill_formed = "\xFF";
    const Rows rows = one_cell_rows({
        "ÉCLAIR",                    // 0
        "eclair",                    // 1
        "Éclair au chocolat",        // 2
        "Straße",                    // 3
        "STRASSE",                   // 4 no capital sharp s: lowers to strasse
        "ＯＳＡＫＡ大阪ｏｓａｋａ",  // 5
        "a" + ill_formed + "b",      // 6
        "x" + ill_formed + "By",     // 7
    });
    expect_cases(rows, {
                           {"accented capital and ASCII", "éclair", {0, 2}},
                           {"sharp s", "straße", {3}},
                           {"ss", "STRASS", {4}},
                           {"full-width capitals then kanji", "ＯＳＡＫＡ大阪", {5}},
                           {"kanji then full-width small", "阪ＯＳ", {5}},
                           {"ill-formed byte in the query", ill_formed + "B", {6, 7}},
                       });
}

// A needle at every place of longer cells, capitals mixed in, so that the scans that look
// at many bytes at once meet it at every offset and at the end of the cell.
TEST(FindHits, FindsTheQueryAtEveryOffsetOfLongCells) {
    // Short cells, and cells long enough for the wide scan, around its block edges.
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at <= 40; ++at) offsets.push_back(at);
    for (std::size_t at = 150; at <= 230; ++at) offsets.push_back(at);
    const std::string needle = "NeEdLe商品aZ";
    for (std::size_t len = 1; len <= needle.size(); ++len) {
        const std::string part = needle.substr(0, len);
        if (len < needle.size() && (static_cast<unsigned char>(needle[len]) & 0xC0) == 0x80)
            continue;  // not a whole character
        Rows rows;
        for (std::size_t at : offsets)
            rows.push_back(
                Row::from_cells({std::string_view(std::string(at, 'x') + part + "yyyyy")}));
        for (std::size_t at : offsets)
            rows.push_back(Row::from_cells({std::string_view(std::string(at, 'x') + part)}));
        // The needle cut short at the end of the cell is not a hit.
        for (std::size_t at : offsets)
            rows.push_back(Row::from_cells(
                {std::string_view(std::string(at, 'x') + part.substr(0, len - 1))}));
        const Hits hits = find_hits(rows, {0}, std::nullopt, lower_case_full(part));
        ASSERT_EQ(hits.size(), 2 * offsets.size()) << part;
        for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].row, k) << part;
    }
}

// Random cells and queries over letters whose lowering is tricky, checked against lowering
// every cell with ICU and searching the lowered text.
TEST(FindHits, AgreesWithLoweringEveryCellByIcu) {
    const std::vector<std::string> alphabet = {
        "a", "A", "i", "I",      "İ",  "ı",  "k",      "K",  "\u212A", "s", "S",
        "σ", "ς", "Σ", "\u0307", "ａ", "Ａ", "の",     "送", " ",      "'", ".",
        "é", "É", "ß", "ẞ",      "x",  "1",  "\u00AD", "å",  "\u212B", "Å"};
    std::mt19937 rng(20240611);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(rng);
    };
    auto random_text = [&](std::size_t max_len) {
        std::string s;
        for (std::size_t n = pick(max_len); n > 0; --n) s += alphabet[pick(alphabet.size() - 1)];
        return s;
    };
    Rows rows;
    std::vector<std::string> lowered;
    for (int i = 0; i < 300; ++i) {
        const std::string cell = random_text(i % 10 == 0 ? 200 : i % 3 == 0 ? 60 : 8);
        rows.push_back(Row::from_cells({std::string_view(cell)}));
        lowered.push_back(icu_lower(cell));
    }
    for (int q = 0; q < 600; ++q) {
        std::string query = random_text(4);
        // Half the queries are pieces of cells, so that most of them have hits.
        if (q % 2 == 0) {
            const std::string& cell = lowered[pick(lowered.size() - 1)];
            if (!cell.empty()) {
                std::size_t from = pick(cell.size() - 1), n = 1 + pick(6);
                while (from > 0 && (static_cast<unsigned char>(cell[from]) & 0xC0) == 0x80) --from;
                std::size_t to = std::min(cell.size(), from + n);
                while (to < cell.size() && (static_cast<unsigned char>(cell[to]) & 0xC0) == 0x80)
                    ++to;
                query = cell.substr(from, to - from);
            }
        }
        const std::string needle = icu_lower(std::string(trim(query)));
        std::vector<std::size_t> want;
        if (!needle.empty())
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (lowered[i].find(needle) != std::string::npos) want.push_back(i);
        ASSERT_EQ(rows_found(rows, query), want) << "query " << query;
    }
}

// Many rows of several cells (some rows shorter than the others), searched on several
// threads with row ranges of every size: the same hits as one thread, in the same order.
TEST(FindHitsThreads, SameHitsInTheSameOrderAsOneThread) {
    const std::vector<std::string> words = {"Red", "shirt", "送料無料", "ＡＢＣ", "İ", "Σ",
                                            "  ",  "",      "kids",     "\u212A", "e", "<p>"};
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(rng);
    };
    Rows rows;
    for (int i = 0; i < 3001; ++i) {
        std::vector<std::string> cells(pick(5));  // 0 to 5 cells: some rows lack cells
        for (std::string& c : cells)
            for (std::size_t n = pick(4); n > 0; --n) c += words[pick(words.size() - 1)];
        rows.push_back(Row::from_cells(cells));
    }
    const std::vector<std::size_t> order = {4, 0, 2, 7};  // column 7 exists in no row
    for (const std::optional<std::size_t> filter :
         {std::optional<std::size_t>{}, std::optional<std::size_t>{3}})
        for (const char* query : {"e", "red  s", "送料", "i", "σ", "k", "<", "zzz"}) {
            const Hits one = find_hits(rows, order, filter, query, 1);
            for (std::size_t threads : {2, 3, 8, 64})
                ASSERT_EQ(find_hits(rows, order, filter, query, threads), one)
                    << query << " on " << threads << " threads";
            if (std::string_view(query) != "zzz") {
                EXPECT_FALSE(one.empty()) << query;
            }
        }
}

TEST(FindHitsThreads, OnlyLargeTablesUseThreads) {
    EXPECT_EQ(search_threads(0), 1u);
    EXPECT_EQ(search_threads(10 * 22), 1u);
    EXPECT_EQ(search_threads(100000), 1u);
    EXPECT_GE(search_threads(22000000), std::min(2u, std::thread::hardware_concurrency()));
    EXPECT_LE(search_threads(22000000), std::max(1u, std::thread::hardware_concurrency()));
}

// A table large enough to be searched on threads by default, with a hit list of
// megabytes for "x".
TEST(FindHitsThreads, LargeTableByDefaultAsOneThread) {
    Rows rows;
    const std::string long_cell(100, 'x');
    for (int i = 0; i < 100000; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back(Row::from_cells({std::string_view(n), std::string_view(long_cell),
                                        std::string_view(i % 7 == 0 ? "Kid" : "adult"), "x", "X"}));
    }
    const std::vector<std::size_t> order = {2, 0, 1, 3, 4};
    ASSERT_GT(search_threads(rows.size() * order.size()), 1u);
    for (const char* query : {"kid", "12", "x", "d"}) {
        const Hits one = find_hits(rows, order, std::nullopt, query, 1);
        EXPECT_EQ(find_hits(rows, order, std::nullopt, query), one) << query;
    }
    const Hits all = find_hits(rows, order, std::nullopt, "x");
    ASSERT_EQ(all.size(), 300000u);
    EXPECT_EQ(all[3], (SearchHit{1, 2}));
    EXPECT_EQ(all.back(), (SearchHit{99999, 4}));
}

// Every pair of queries where the second's lowered form holds the first's: searching the
// first query's hits for the second gives exactly the full search's hits, in its order.
// The cells and queries are chosen where lowering is not per character: a final sigma,
// U+0130 (two code points lowered), the sharp s, full-width letters, the Kelvin sign.
TEST(RefineHits, EqualsTheFullSearchForEveryLongerQuery) {
    const Rows rows = {
        row({"ＡＢＣ", "ａｂｃ商品", "ＡＢ"}),
        row({"abc", "ABC", "xAbCx"}),
        row({"İstanbul", "i\u0307stanbul", "istanbul"}),
        row({"ISTANBUL", "İ", "i"}),
        row({"Straße", "STRASSE", "strasse", "ẞ"}),
        row({"ΟΔΟΣ", "οδος", "ΟΔΟΣΑ", "οδοσα"}),
        row({"Σ", "σς", "ΑΣ Β", "ας"}),
        row({"\u212Aelvin", "kelvin", "KELVIN"}),
        row({"送料無料", "送料", "送料無料でお届け", "無料"}),
        row({"item-100000", "item-1000001", "ITEM-10000", "item"}),
        row({"", "  ", "short"}),  // a short row: cell 3 is missing
    };
    const std::vector<std::string> queries = {
        "Ａ",     "ＡＢ",        "ＡＢＣ",       "ａｂｃ",   "a",     "ab",     "abc",  " abc ",
        "i",      "İ",           "İs",           "is",       "ist",   "\u0307", "s",    "ss",
        "ß",      "ẞ",           "straße",       "σ",        "ς",     "Σ",      "ΟΔΟΣ", "ΟΔΟΣΑ",
        "ος",     "οσ",          "ας",           "ΑΣ",       "k",     "K",      "kel",  "\u212A",
        "送",     "送料",        "送料無",       "送料無料", "無料",  "i",      "it",   "item",
        "item-1", "item-100000", "item-1000001", "0",        "00000", "e"};
    const std::vector<std::vector<std::size_t>> orders = {{0, 1, 2, 3}, {3, 1}};
    int refined = 0;
    for (const std::vector<std::size_t>& order : orders)
        for (const std::optional<std::size_t> filter :
             {std::optional<std::size_t>{}, std::optional<std::size_t>{3}})
            for (const std::string& earlier : queries)
                for (const std::string& query : queries) {
                    if (search_needle(query).find(search_needle(earlier)) == std::string::npos)
                        continue;
                    const Hits before = find_hits(rows, order, filter, earlier);
                    const Hits want = find_hits(rows, order, filter, query);
                    for (std::size_t threads : {1, 3})
                        ASSERT_EQ(refine_hits(rows, order, before, query, threads), want)
                            << "\"" << earlier << "\" then \"" << query << "\" on " << threads
                            << " threads";
                    ++refined;
                }
    EXPECT_GT(refined, 400);
}

TEST(RefineHits, LoweredFormsDecideWhetherAQueryExtendsAnother) {
    struct Case {
        std::string earlier, query;
        bool extends;
    };
    const std::vector<Case> cases = {
        {"ＡＢ", "ＡＢＣ", true},
        {"i", "İ", true},  // İ lowers to i and U+0307
        {"İ", "i", false},
        {"ẞ", "ß", true},  // the same lowered text
        {"s", "ß", false},
        {"ΟΔΟΣ", "ΟΔΟΣΑ", false},  // the final ς becomes σ once a letter
                                   // follows
        {"ΟΔΟ", "ΟΔΟΣ", true},
        {"Σ", "σ", true},
        {"abc", "ab", false},
        {"abc", "  abc  ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_needle(c.query).find(search_needle(c.earlier)) != std::string::npos,
                  c.extends)
            << c.earlier << " then " << c.query;
}

// A large table searched on several threads by default: the hits of a longer query found
// among the hits of a shorter one are the full search's.
TEST(RefineHits, LargeListOnThreads) {
    Rows rows;
    for (int i = 0; i < 210000; ++i) {
        std::string code = "item-";
        code += std::to_string(i);
        rows.push_back(Row::from_cells(
            {std::string_view(code), i % 5 ? "送料無料" : "送料別", i % 3 ? "Kids" : "adult"}));
    }
    const std::vector<std::size_t> order = {0, 1, 2};
    ASSERT_GT(search_threads(rows.size()), 1u);
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"i", "it"}, {"item-1", "item-10000"}, {"送", "送料無"}, {"d", "ds"}, {"kid", "kids"}};
    for (const auto& [earlier, query] : steps) {
        const Hits before = find_hits(rows, order, std::nullopt, earlier);
        EXPECT_EQ(refine_hits(rows, order, before, query),
                  find_hits(rows, order, std::nullopt, query, 1))
            << earlier << " then " << query;
    }
}

}  // namespace
}  // namespace mireldon

// The search over cells: the cells of the shown rows and visible columns whose lower-cased
// text contains the lower-cased query, in the order the grid shows them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/lower_case.h"
#include "model/row.h"

namespace mireldon {

struct SearchHit {
    std::size_t row;  // data-row index
    std::size_t col;  // visible-column position, an index into the column order
    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The query is trimmed of white space and lower-cased; an empty result finds nothing.
// Rows run in ascending order, skipping those the blank-cell filter hides; within a row
// the visible positions run left to right; a cell gives at most one hit. Cells are not
// trimmed.
// Large tables are searched on several threads (search_threads); the hits are the same.
std::vector<SearchHit> find_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                 std::optional<std::size_t> filter_col, std::string_view query);

// The same on exactly `threads` threads (1: on the calling thread alone).
std::vector<SearchHit> find_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                 std::optional<std::size_t> filter_col, std::string_view query,
                                 std::size_t threads);

// The query as the search compares it with the lower-cased cells: trimmed and lower-cased.
std::string search_needle(std::string_view query);

// The hits among `earlier` whose cells hold the query, in the order of `earlier`. When `earlier`
// are the hits of a query whose needle the new needle contains, found in the same rows, column
// order and filter, every cell that holds the new query is among them, so these are exactly
// find_hits' hits; only those cells are searched. Large lists are searched on several threads
// (search_threads).
std::vector<SearchHit> refine_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                   const std::vector<SearchHit>& earlier, std::string_view query);

// The same on exactly `threads` threads.
std::vector<SearchHit> refine_hits(const Rows& rows, const std::vector<std::size_t>& column_order,
                                   const std::vector<SearchHit>& earlier, std::string_view query,
                                   std::size_t threads);

// How many threads a search over this many cells uses: 1 for small tables.
std::size_t search_threads(std::size_t cells);

}  // namespace mireldon

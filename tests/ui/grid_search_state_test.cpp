// The search window's state: hits recomputed only when the query changes, the reset
// that goes with it, and the hit-count text.
#include <gtest/gtest.h>

#include "app/search_state.h"
#include "grid_test_util.h"

namespace mireldon {
namespace {

App searchable() {
    App app = new_app();
    app.header = {"code", "name"};
    app.rows = grid_test::rows_of({{"A-1", "Apple pie"},
                                   {"B-2", "banana"},
                                   {"C-3", "apple juice"},
                                   {"D-4", ""},
                                   {"E-5", "pineapple"}});
    app.column_order = {0, 1};
    return app;
}

// A search in progress: hits visited, a selection and an anchor.
void navigate(App& app) {
    app.hit_index = 1;
    app.navigating_hits = true;
    app.current_hit = app.search_hits.empty() ? std::nullopt : std::optional(app.search_hits[0]);
    app.selected_rows = {0, 2};
    app.anchor_row = 2;
}

TEST(SearchState, HitsFollowTheQuery) {
    struct Case {
        std::string query;
        std::optional<std::size_t> filter;
        std::vector<std::size_t> order;
        std::vector<SearchHit> hits;
    };
    const std::vector<Case> cases = {
        {"apple", std::nullopt, {0, 1}, {{0, 1}, {2, 1}, {4, 1}}},
        {"  APPLE\u3000", std::nullopt, {0, 1}, {{0, 1}, {2, 1}, {4, 1}}},
        {"apple pie", std::nullopt, {0, 1}, {{0, 1}}},
        {"-", std::nullopt, {1, 0}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"apple", std::nullopt, {0}, {}},  // hidden columns give no hits
        {"-", 1, {0, 1}, {{3, 0}}},        // nor do rows hidden by the filter: only D-4 is shown
        {" \t ", std::nullopt, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        App app = searchable();
        app.blank_filter = c.filter;
        app.column_order = c.order;
        app.search_query = c.query;
        refresh_search_hits(app);
        EXPECT_EQ(app.search_hits, c.hits) << c.query;
        EXPECT_EQ(app.last_search_query, c.query);
    }
}

TEST(SearchState, AnyChangeOfTheQueryResetsTheSearchAndTheSelection) {
    App app = searchable();
    app.search_query = "apple";
    refresh_search_hits(app);
    const std::vector<SearchHit> hits = app.search_hits;
    navigate(app);
    // The same query again: nothing changes.
    refresh_search_hits(app);
    EXPECT_EQ(app.selected_rows, (std::set<std::size_t>{0, 2}));
    EXPECT_TRUE(app.navigating_hits);
    // One more character, even a blank, with the same hits: everything resets.
    for (const std::string query : {"apple ", "appl", "apple"}) {
        navigate(app);
        app.search_query = query;
        refresh_search_hits(app);
        EXPECT_EQ(app.search_hits, hits) << query;
        EXPECT_TRUE(app.selected_rows.empty()) << query;
        EXPECT_FALSE(app.anchor_row.has_value()) << query;
        EXPECT_EQ(app.hit_index, 0u) << query;
        EXPECT_FALSE(app.navigating_hits) << query;
        EXPECT_FALSE(app.current_hit.has_value()) << query;
    }
}

TEST(SearchState, HitsGoStaleUntilTheQueryChanges) {
    App app = searchable();
    app.search_query = "apple";
    refresh_search_hits(app);
    ASSERT_EQ(app.search_hits.size(), 3u);
    // Rows removed, columns hidden, the filter set: the hits stay as they were.
    app.rows.resize(1);
    app.column_order = {0};
    app.blank_filter = 1;
    refresh_search_hits(app);
    EXPECT_EQ(app.search_hits, (std::vector<SearchHit>{{0, 1}, {2, 1}, {4, 1}}));
    EXPECT_EQ(search_hit_text(app), "3 件");
    app.search_query = "apple!";
    refresh_search_hits(app);
    EXPECT_TRUE(app.search_hits.empty());
}

TEST(SearchState, HitCountText) {
    struct Case {
        std::string query;
        std::size_t hits;
        bool navigating;
        std::size_t index;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"x", 0, false, 0, "0 件"},
        {"x", 0, true, 0, "0 件"},
        {"  ", 4, false, 0, "0 件"},  // a query of blanks counts nothing, whatever the list holds
        {"x", 12, false, 0, "12 件"},
        {"x", 12, true, 2, "検索結果：3 / 12 件"},
        {"x", 12, true, 11, "検索結果：12 / 12 件"},
        {"x", 1, true, 0, "検索結果：1 / 1 件"},
    };
    for (const Case& c : cases) {
        App app = new_app();
        app.search_query = c.query;
        app.search_hits.assign(c.hits, SearchHit{0, 0});
        app.navigating_hits = c.navigating;
        app.hit_index = c.index;
        EXPECT_EQ(search_hit_text(app), c.text);
    }
}

}  // namespace
}  // namespace mireldon

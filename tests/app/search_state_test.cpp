// The search window's state: hits recomputed only when the query changes, the reset
// that goes with it, and the hit-count text.
#include "app/search_state.h"

#include <gtest/gtest.h>

#include "app/cell_edit.h"
#include "app/handle_action.h"
#include "base/invariant.h"
#include "support/app_builder.h"
#include "support/fake_platform.h"

namespace mireldon {
namespace {

App searchable() {
    return test::app_with_table({"code", "name"}, {{"A-1", "Apple pie"},
                                                   {"B-2", "banana"},
                                                   {"C-3", "apple juice"},
                                                   {"D-4", ""},
                                                   {"E-5", "pineapple"}});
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
    note_table_change(app);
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
        App app;
        app.search_query = c.query;
        app.search_hits.assign(c.hits, SearchHit{0, 0});
        app.navigating_hits = c.navigating;
        app.hit_index = c.index;
        EXPECT_EQ(search_hit_text(app), c.text);
    }
}

TEST(SearchState, AHitIndexPastTheHitsIsABrokenInvariant) {
    struct Case {
        const char* what;
        std::size_t hits;
        std::size_t index;
        void (*use)(App&);
    };
    const std::vector<Case> cases = {
        {"the next hit from one past the last", 3, 3,
         [](App& a) { handle_action(a, Action::FindNext); }},
        {"the previous hit from far past the last", 3, 7,
         [](App& a) { handle_action(a, Action::FindPrev); }},
        {"the position the count shows", 2, 2, [](App& a) { (void)search_hit_text(a); }},
        {"the hit read by its index", 1, 1, [](App& a) { (void)search_hit_at(a, a.hit_index); }},
    };
    for (const Case& c : cases) {
        App app = searchable();
        app.search_query = "a";
        app.search_hits.assign(c.hits, SearchHit{0, 1});
        app.navigating_hits = true;
        app.hit_index = c.index;
        EXPECT_THROW(c.use(app), InvariantFailure) << c.what;
        app.hit_index = c.hits - 1;
        EXPECT_NO_THROW(c.use(app)) << c.what;
    }
}

// Keystroke after keystroke, with commands between them: the hits always equal a full
// search of the table, columns and filter as they are. A query whose lowered form holds
// the last one's searches only the last hits; deleting, replacing, or any change of the
// table, the columns or the filter since the last search makes it search afresh.
TEST(SearchState, TypingOnGivesTheFullSearchsHits) {
    struct Step {
        const char* what;
        void (*change)(App&);  // a command run before the query changes, or none
        std::string query;
        bool refines;
    };
    auto filter_on_note = [](App& app) {
        app.blank_filter_choice = 2;
        handle_action(app, Action::ApplyBlankFilter);
    };
    auto clear_filter = [](App& app) { handle_action(app, Action::ClearBlankFilter); };
    auto hide_name = [](App& app) {
        app.column_checks = {true, false, true};
        handle_action(app, Action::ApplyColumns);
    };
    auto show_all = [](App& app) {
        app.column_checks = {true, true, true};
        handle_action(app, Action::ApplyColumns);
    };
    auto edit_code = [](App& app) { commit_cell_edit(app, {"zz-2", "ab-2", 1, 0}); };
    auto undo_edit = [](App& app) { handle_action(app, Action::Undo); };
    auto delete_first = [](App& app) {
        app.selected_rows = {0};
        fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
        handle_action(app, Action::DeleteRows);
    };
    auto paste_row = [](App& app) {
        app.row_clipboard = {Row::from_cells({"ab-2x", "İ", ""})};
        app.selected_rows = {1};
        handle_action(app, Action::PasteRows);
    };
    const std::vector<Step> steps = {
        {"first character", nullptr, "Ａ", false},
        {"full-width extension", nullptr, "ＡＢ", true},
        {"full-width extension again", nullptr, "ＡＢＣ", true},
        {"backspace", nullptr, "ＡＢ", false},
        {"replaced by the small forms: the same lowered text", nullptr, "ａｂ", true},
        {"replaced", nullptr, "a", false},
        {"a blank typed", nullptr, "a ", true},
        {"filter set", filter_on_note, "ab", false},
        {"extension under the filter", nullptr, "abc", true},
        {"filter cleared", clear_filter, "abc-", false},
        {"dotless start", nullptr, "i", false},
        {"İ lowers to i and a dot above", nullptr, "İ", true},
        {"after İ", nullptr, "İs", true},
        {"column hidden", hide_name, "İst", false},
        {"columns shown again", show_all, "İsta", false},
        {"sharp s", nullptr, "ß", false},
        {"capital sharp s lowers to the same", nullptr, "ẞ", true},
        {"final sigma's stem", nullptr, "ΟΔΟ", false},
        {"final sigma", nullptr, "ΟΔΟΣ", true},
        {"the sigma no longer final", nullptr, "ΟΔΟΣΑ", false},
        {"fresh", nullptr, "ab", false},
        {"a cell edited", edit_code, "ab-", false},
        {"edit undone", undo_edit, "ab-2", false},
        {"a row deleted", delete_first, "ab-2 ", false},
        {"a row pasted", paste_row, "ab-2  ", false},
        {"extension after the paste", nullptr, "ab-2x", true},
    };
    // Run once as is, and once with the last hits emptied before each step: a step that
    // searches only the last hits then finds nothing, which tells the two ways apart.
    for (const bool probe : {false, true}) {
        App app = test::app_with_table({"code", "name", "note"},
                                       {{"ＡＢＣ-1", "İstanbul ΟΔΟΣ", ""},
                                        {"ab-2", "Straße STRASSE", "İSTANBUL"},
                                        {"abc-3", "οδοσα", ""},
                                        {"ＡＢ-4", "i\u0307stanbul", "ab"},
                                        {"xyz", "ΑΣ ẞ", " "},
                                        {"ab-5", "", "y"}},
                                       test::TableFile{"t.csv"});
        for (const Step& s : steps) {
            if (s.change) s.change(app);
            if (probe) app.search_hits.clear();
            app.search_query = s.query;
            refresh_search_hits(app);
            const std::vector<SearchHit> full =
                find_hits(app.rows, app.column_order, app.blank_filter, s.query);
            if (!probe) {
                EXPECT_EQ(app.search_hits, full) << s.what;
                EXPECT_FALSE(full.empty()) << s.what;
            } else {
                EXPECT_EQ(app.search_hits.empty(), s.refines) << s.what;
                if (!s.refines) {
                    EXPECT_EQ(app.search_hits, full) << s.what;
                }
            }
        }
    }
}

// Typing on while the hits wait: each changed query clears the selection and the position
// at once, and the hits worked out in the end, for the query reached, equal those worked out
// after every key, also across a change of the table or a reset of the search.
TEST(SearchState, HitsLeftForLaterEqualThoseWorkedOutAfterEveryKey) {
    struct Key {
        std::string query;
        void (*before)(App&) = nullptr;  // run before the query changes
    };
    auto delete_first = [](App& app) {
        app.rows.erase(app.rows.begin());
        note_table_change(app);
    };
    auto reset = [](App& app) {  // as closing the window does, then a row clicked
        reset_search_state(app);
        app.selected_rows = {1};
    };
    auto select = [](App& app) { app.selected_rows = {1}; };
    const std::vector<std::pair<const char*, std::vector<Key>>> bursts = {
        {"back to the start", {{"appl"}, {"app"}, {"appl"}, {"apple"}}},
        {"shortened, then another word", {{"appl"}, {"a"}, {"an"}, {"ana"}}},
        {"a blank added", {{"apple "}}},
        {"the table changed between keys", {{"appl"}, {"apple", delete_first}}},
        {"a reset between keys", {{"appl"}, {"appl", reset}}},
        {"rows selected between keys", {{"appl"}, {"appl ", select}}},
    };
    for (const auto& [what, keys] : bursts) {
        App by_key = searchable(), burst = searchable();
        for (App* app : {&by_key, &burst}) {
            app->search_query = "apple";
            refresh_search_hits(*app);
            navigate(*app);
        }
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const bool last = k + 1 == keys.size();
            for (App* app : {&by_key, &burst}) {
                if (keys[k].before) keys[k].before(*app);
                app->search_query = keys[k].query;
            }
            refresh_search_hits(by_key);
            const std::vector<SearchHit> earlier = burst.search_hits;
            const std::string earlier_query = burst.last_search_query;
            refresh_search_hits(burst, !last);
            if (!last) {  // the hits wait; what goes with a changed query is done
                EXPECT_EQ(burst.search_hits, earlier) << what;
                EXPECT_EQ(burst.last_search_query, earlier_query) << what;
            }
            EXPECT_EQ(burst.selected_rows, by_key.selected_rows) << what;
            EXPECT_EQ(burst.anchor_row, by_key.anchor_row) << what;
            EXPECT_EQ(burst.current_hit, by_key.current_hit) << what;
            EXPECT_EQ(burst.navigating_hits, by_key.navigating_hits) << what;
        }
        EXPECT_EQ(burst.search_hits, by_key.search_hits) << what;
        EXPECT_EQ(burst.search_hits,
                  find_hits(burst.rows, burst.column_order, burst.blank_filter, burst.search_query))
            << what;
        EXPECT_EQ(burst.last_search_query, by_key.last_search_query) << what;
        EXPECT_FALSE(burst.pending_search_query.has_value()) << what;
        // Nothing waits any more: the same query again changes nothing.
        navigate(burst);
        refresh_search_hits(burst);
        EXPECT_TRUE(burst.navigating_hits) << what;
    }
}

}  // namespace
}  // namespace mireldon

#include "app/search_state.h"

#include "base/invariant.h"
#include "model/search.h"
#include "model/text_space.h"

namespace mireldon {

namespace {

// A longer query can only match cells that held the shorter one, so typing on searches
// only the last hits: when they were found for the whole of the present table, columns
// and filter, and the new lowered query contains the old one. (Checked on the lowered
// forms: lowering is not per character, a final sigma depends on what follows it.)
bool can_refine(const App& app, const std::string& needle) {
    if (app.search_hits_generation != app.table_generation) return false;
    const std::string earlier = search_needle(app.last_search_query);
    return !earlier.empty() && needle.find(earlier) != std::string::npos;
}

// What every change of the query clears, whether its hits come now or later.
void clear_search_position(App& app) {
    app.hit_index = 0;
    app.navigating_hits = false;
    app.current_hit.reset();
    app.selected_rows.clear();
    app.anchor_row.reset();
}

// The hits of the present query. The last hits and their query stay untouched while hits
// wait, so refining from them still gives a full search's hits.
void work_out_hits(App& app) {
    const std::string needle = search_needle(app.search_query);
    if (can_refine(app, needle))
        app.search_hits =
            refine_hits(app.rows, app.column_order, app.search_hits, app.search_query);
    else
        app.search_hits = find_hits(app.rows, app.column_order, app.blank_filter, app.search_query);
    app.search_hits_generation = app.table_generation;
    app.last_search_query = app.search_query;
    app.pending_search_query.reset();
}

}  // namespace

void refresh_search_hits(App& app, bool typing_goes_on) {
    const std::string& seen =
        app.pending_search_query ? *app.pending_search_query : app.last_search_query;
    if (app.search_query != seen) {
        clear_search_position(app);
        if (typing_goes_on) {
            app.pending_search_query = app.search_query;
            return;
        }
    } else if (!app.pending_search_query || typing_goes_on) {
        return;
    }
    work_out_hits(app);
}

const SearchHit& search_hit_at(const App& app, std::size_t index) {
    if (index >= app.search_hits.size()) invariant_failure("search hit index past the hits");
    return app.search_hits[index];
}

std::string search_hit_text(const App& app) {
    if (is_blank(app.search_query) || app.search_hits.empty()) return "0 件";
    const std::string count = std::to_string(app.search_hits.size());
    if (app.navigating_hits) {
        search_hit_at(app, app.hit_index);  // the position shown must be one of the hits
        return "検索結果：" + std::to_string(app.hit_index + 1) + " / " + count + " 件";
    }
    return count + " 件";
}

void reset_search_state(App& app) {
    app.current_hit.reset();
    app.search_hits.clear();
    app.navigating_hits = false;
    app.hit_index = 0;
    app.last_search_query.clear();
    app.pending_search_query.reset();
}

}  // namespace mireldon

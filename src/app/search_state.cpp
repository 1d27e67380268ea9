#include "app/search_state.h"

#include "model/search.h"
#include "model/text_space.h"

namespace mireldon {

void refresh_search_hits(App& app) {
    if (app.search_query == app.last_search_query) return;
    app.last_search_query = app.search_query;
    app.search_hits = find_hits(app.rows, app.column_order, app.blank_filter, app.search_query);
    app.hit_index = 0;
    app.navigating_hits = false;
    app.current_hit.reset();
    app.selected_rows.clear();
    app.anchor_row.reset();
}

std::string search_hit_text(const App& app) {
    if (is_blank(app.search_query) || app.search_hits.empty()) return "0 件";
    const std::string count = std::to_string(app.search_hits.size());
    if (app.navigating_hits)
        return "検索結果：" + std::to_string(app.hit_index + 1) + " / " + count + " 件";
    return count + " 件";
}

}  // namespace mireldon

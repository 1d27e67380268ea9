// The search window's state: the hit list, recomputed only when the query text changes,
// and the hit-count text.
#pragma once
#include <cstddef>
#include <string>

#include "app/app.h"

namespace mireldon {

// When the query differs from the one of the last call: the selection, the anchor and the
// search position cleared (also when the hits stay the same), and the hits worked out
// afresh. While `typing_goes_on`, the hits wait for a later call without it, which works
// them out once for the query the typing reached: the same hits and the same clearing
// as working them out after every key. Otherwise nothing.
void refresh_search_hits(App& app, bool typing_goes_on = false);

// Forgets the hits, those still to come and the position in them; the query text stays.
void reset_search_state(App& app);

// The hit at `index`; an index past the hits is a broken invariant.
const SearchHit& search_hit_at(const App& app, std::size_t index);

// "0 件", "{n} 件", or "検索結果：{i} / {n} 件" once a step has visited a hit.
std::string search_hit_text(const App& app);

}  // namespace mireldon

// The parts of the search window: its contents, the button row and the step buttons,
// and the reset of the search state when the window closes.
#pragma once
#include <vector>

#include "app/app.h"
#include "ui/layout.h"

namespace mireldon {

// Forgets the hits and the position in them; the query text stays.
void reset_search_state(App& app);

// The label, the query field (which takes the focus back in every frame), the hit line
// and the buttons, 440 points wide. Enter in the field steps to the first or next hit.
void search_dialog_body(Ui& ui, float font_size, float field_height, App& app);
// A row as wide as the contents whose buttons line up from its right edge.
void search_button_row(Ui& ui, float font_size, bool& show_search, std::vector<Action>& actions,
                       bool has_hits);
// "閉じる", "次へ", "前へ", placed leftwards from `right` on the line `top`.
void search_dialog_controls(Ui& ui, float& right, float top, float font_size, bool& show_search,
                            std::vector<Action>& actions, bool has_hits);
// One step button each, in a scope of its own that is disabled without hits.
void search_next_button(Ui& ui, bool has_hits, float font_size, std::vector<Action>& actions);
void search_prev_button(Ui& ui, bool has_hits, float font_size, std::vector<Action>& actions);

}  // namespace mireldon

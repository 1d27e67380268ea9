// The floating dialog windows, drawn in this order every frame while open.
#pragma once
#include "app/app.h"

namespace mireldon {

void about_window(App& app);
void column_visibility_window(App& app);
void blank_filter_window(App& app);
void search_window(App& app);
void cell_editor_window(App& app);

}  // namespace mireldon

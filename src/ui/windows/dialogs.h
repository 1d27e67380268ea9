// The floating dialog windows, drawn in this order every frame while open.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

void about_window(App& app, const Appearance& appearance);
void column_visibility_window(App& app, const Appearance& appearance);
void blank_filter_window(App& app, const Appearance& appearance);
void search_window(App& app, const Appearance& appearance);
void cell_editor_window(App& app, const Appearance& appearance);

}  // namespace mireldon

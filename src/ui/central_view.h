// The central area: the loading view, the welcome view or the grid.
#pragma once
#include "app/app.h"
#include "ui/layout.h"

namespace mireldon {

void central_panel_body(App& app, Ui& ui);
void show_welcome_view(Ui& ui);
void welcome_view(Ui& ui);
void show_loading_view(float progress, Ui& ui);
void loading_placeholder(float progress, Ui& ui);

}  // namespace mireldon

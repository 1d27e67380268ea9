// The contents of the three bands: the toolbar, the second bar and the status bar.
#pragma once
#include "app/app.h"
#include "ui/layout.h"
#include "ui/toolbar.h"

namespace mireldon {

void second_bar_panel_body(App& app, Ui& ui);
void status_panel_body(App& app, Ui& ui);

}  // namespace mireldon

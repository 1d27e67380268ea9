// The central area: the loading view, the welcome view or the grid.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

void central_panel_body(App& app, const Appearance& appearance);

}  // namespace mireldon

// The toolbar band: file, view and row groups, the delete button and Help.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

// Draws the band into the current panel, wrapping onto further rows where it must.
void toolbar_panel_body(App& app, const Appearance& appearance);
// The band's minimum height for a base size: a button and 8 above and below (exported
// for the tests of the band's height).
float toolbar_min_height(float size);

}  // namespace mireldon

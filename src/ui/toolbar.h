// The toolbar band: file, view and row groups, the delete button and Help.
#pragma once
#include "app/app.h"
#include "ui/layout.h"

namespace mireldon {

void toolbar_panel_body(App& app, Ui& ui);
void toolbar_band(App& app, Ui& ui);
void toolbar_row(float size, App& app, Ui& ui);
void toolbar_contents(float size, App& app, Ui& row);
void toolbar_file_buttons(float size, Ui& ui, std::vector<Action>& actions);
void toolbar_view_buttons(float size, Ui& ui, App& app);
void toolbar_row_buttons(float size, Ui& ui, std::vector<Action>& actions);
void toolbar_separator(Ui& ui);

// The band's minimum height for a base size: a button and 8 above and below.
float toolbar_min_height(float size);

}  // namespace mireldon

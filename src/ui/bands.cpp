#include "ui/bands.h"

namespace mireldon {

// The second bar and the status bar come with their controls; until then each
// keeps its minimum height.
void second_bar_panel_body(App&, Ui&) {}
void status_panel_body(App&, Ui&) {}

}  // namespace mireldon

#include "ui/bands.h"

namespace mireldon {

// The status texts come with their feature; until then the bar keeps its minimum height.
void status_panel_body(App&, Ui&) {}

}  // namespace mireldon

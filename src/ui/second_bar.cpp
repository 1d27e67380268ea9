#include "ui/bands.h"

namespace mireldon {

// The font-size control comes with its feature; until then the bar keeps its minimum height.
void second_bar_panel_body(App&, Ui&) {}

}  // namespace mireldon

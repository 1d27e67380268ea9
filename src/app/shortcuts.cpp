#include "app/shortcuts.h"

namespace mireldon {

void handle_shortcuts(App&) {}

}  // namespace mireldon

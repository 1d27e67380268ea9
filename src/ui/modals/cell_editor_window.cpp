#include "ui/modals/dialogs.h"

namespace mireldon {

// Drawn only while its state says it is open; its contents come with the commands it serves.
void cell_editor_window(App&) {}

}  // namespace mireldon

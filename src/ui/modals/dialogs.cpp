#include "ui/modals/dialogs.h"

namespace mireldon {

// Each window draws only while its state says it is open; their contents come
// with the commands they serve.
void about_window(App&) {}
void column_visibility_window(App&) {}
void blank_filter_window(App&) {}
void search_window(App&) {}
void cell_editor_window(App&) {}

}  // namespace mireldon

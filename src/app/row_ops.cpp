#include "app/row_ops.h"

namespace mireldon {

// Placeholders until the row commands land.
void copy_rows(App&) {}
void cut_rows(App&) {}
void paste_rows(App&) {}
void delete_rows(App&) {}
void copy_text(App&) {}
void paste_text(App&) {}

}  // namespace mireldon

// Installing a loaded table and the status line text.
#pragma once
#include "app/app.h"

namespace mireldon {

void apply_loaded_document(App& app, LoadedDocument doc);
void update_status_line(App& app);

}  // namespace mireldon

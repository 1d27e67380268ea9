// Saving the table back to its file, or to a new one, in the table's own encoding.
#pragma once
#include "app/app.h"
#include "platform/platform.h"

namespace mireldon {

// The one file-type filter of the open and save dialogs.
platform::FileDialog add_csv_filter(platform::FileDialog dialog);

// Saving as ends with the dialog; the file is written by save_held_target in the next
// frame (see held_save_as).
void save_document(App& app, bool save_as);
void save_held_target(App& app);

}  // namespace mireldon

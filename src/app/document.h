// Installing a loaded table and the status line text.
#pragma once
#include <cstddef>
#include <string_view>

#include "app/app.h"

namespace mireldon {

void apply_loaded_document(App& app, LoadedDocument doc);
void update_status_line(App& app);

// Where the file's name stands in a text that update_status_line built: the bytes from
// `begin` to `end`, both 0 when the text names no file.
struct TextRange {
    std::size_t begin = 0, end = 0;
};
TextRange status_file_name_range(std::string_view status_text);

}  // namespace mireldon

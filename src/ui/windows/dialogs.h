// The floating dialog windows, drawn in this order every frame while open.
#pragma once
#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

// The windows' identities: the toolkit knows a window by what follows "###", so a window
// keeps its place and size when its title is shortened.
namespace window_id {
constexpr const char* about = "###about_window";
constexpr const char* column_visibility = "###column_visibility_window";
constexpr const char* blank_filter = "###blank_filter_window";
constexpr const char* search = "###search_window";
constexpr const char* cell_editor = "###cell_editor_window";
}  // namespace window_id

void about_window(App& app, const Appearance& appearance);
void column_visibility_window(App& app, const Appearance& appearance);
void blank_filter_window(App& app, const Appearance& appearance);
void search_window(App& app, const Appearance& appearance);
void cell_editor_window(App& app, const Appearance& appearance);

}  // namespace mireldon

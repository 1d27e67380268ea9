// The cell editor window's parts: the sizes it takes from the base font size and the
// main window, the hint line, the multi-line field and the button row.
#pragma once
#include <imgui.h>

#include <string_view>
#include <vector>

#include "app/app.h"
#include "ui/layout.h"

namespace mireldon {

struct CellEditorSizes {
    float button_height = 0, hint_height = 0, min_height = 0;
    float width = 0, height = 0;  // the default and largest size
};

// For base size `s` and the main window's content area `main`.
CellEditorSizes cell_editor_sizes(float s, ImVec2 main);

// The hint, in grey at size `s`, in a box of the available width and `box_height`.
void editor_note_label(std::string_view hint, float s, float box_height);
// The field over the edit's text, the available width by `height`; takes the keyboard
// focus once, when the edit asks for it.
void cell_editor_text_area(CellEdit& edit, float s, float height);
// Save, cancel and, for HTML or a web address, preview, from the right edge leftwards.
void cell_editor_buttons(Ui& ui, float s, std::vector<Action>& actions, bool html, bool url);
// Hint, field and buttons, inside the window; `html` and `url` tell what the text holds.
void cell_editor_body(App& app, Ui& ui, bool html, bool url);

}  // namespace mireldon

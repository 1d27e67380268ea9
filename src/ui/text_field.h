// Text fields that edit a std::string in place.
#pragma once
#include <imgui.h>

#include <string>

namespace mireldon {

struct TextFieldState {
    std::string* text;
    bool taking_focus;  // the field was not active when this frame's call began
};

// For ImGuiInputTextFlags_CallbackResize, with a TextFieldState as user data: grows the
// string. With ImGuiInputTextFlags_CallbackAlways too, when the field takes the focus it
// puts its caret at the end of the text with nothing selected (the toolkit would select
// everything, and the first key typed would replace the whole text).
int text_field_callback(ImGuiInputTextCallbackData* data);

// Makes the toolkit's text fields copy and paste through the system clipboard of the
// platform seam, the one the row commands use, in the current toolkit context.
void connect_text_fields_to_clipboard();

}  // namespace mireldon

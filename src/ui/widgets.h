// The program's look for the toolkit's ordinary widgets where the toolkit has one colour
// for every state: an idle fill of control_gray for check boxes and combo boxes, an
// accent_blue outline while hovered or open, a pressed_blue fill and outline with white
// text while pressed, and white text for the selected entry of a list.
#pragma once
#include <imgui.h>

namespace mireldon {

bool check_box(const char* label, bool* value);

// A toolkit button in the idle widget look (the small "−" and "+" buttons).
bool control_button(const char* label);

// A combo box showing `preview`; when it returns true, draw the entries with
// combo_entry and close it with ImGui::EndCombo.
bool begin_combo_box(const char* label, const char* preview, ImGuiComboFlags flags = 0);
bool combo_entry(const char* label, bool selected);

// After a text field: its outline for the state it is in (hovered: accent_blue; with the
// keyboard focus: the selection stroke, white).
void text_field_outline();

}  // namespace mireldon

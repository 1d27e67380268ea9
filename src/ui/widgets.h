// Small widgets the bands and dialogs share: labels at a size and colour, check boxes
// whose label is shown exactly as given, the spaces between items, a row whose items
// stand on one centre line,
// the string field behind the text inputs, and the program's look for the toolkit's
// ordinary widgets where the toolkit has one colour for every state (an idle fill of
// control_gray, an accent_blue outline while hovered or open, a pressed_blue fill and
// outline with white text while pressed, white text for the chosen entry of a list).
#pragma once
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/appearance.h"
#include "ui/text_wrap.h"

namespace mireldon {

// A label at the cursor; with `wrap_width` > 0 it wraps onto further lines at that width.
// Returns its rectangle through the toolkit's last-item rectangle.
void label(std::string_view text, float size, ImU32 color, float wrap_width = 0.0f);
// The lines `text` takes within `width` in the current font and size.
std::vector<TextLine> wrap_lines(std::string_view text, float width);
// The same in `font` at `size`, the toolkit's size as text is drawn with it.
std::vector<TextLine> wrap_lines(std::string_view text, float width, ImFont* font, float size);
// `text` broken into lines within `width` at the cursor, in the current font, as one item.
void wrapped_text(std::string_view text, float width, ImU32 color);
// The width and height `text` takes at `size` on one line.
ImVec2 text_size(std::string_view text, float size);

// A check box with `text` beside it, both clickable; `id` is its identity in the window
// (the text is shown unchanged, "##" included). Returns true when it was toggled.
bool check_box(const char* id, std::string_view text, bool& value, float size);

// Draws `text` in the current font with the middle of its ink at the middle of the box:
// the face's line is taller than the em that sizes a button, so the toolkit's own
// placement from the top of the line sits the ink low and cuts it.
void centred_label(ImVec2 min, ImVec2 max, std::string_view text, ImU32 color);
// Where a line of `text` in the current font starts so that its ink is centred in the box
// from `min` to `max`, in whole pixels.
ImVec2 centred_text_pos(ImVec2 min, ImVec2 max, std::string_view text);

// `h` of space at the cursor as an empty item, so that the item spacing follows it too.
void space(float h);
// The cursor goes back to `min` and the box of `size` there takes its place in the layout
// as one item: for what was drawn or placed by hand, so that its whole extent counts.
void take_box(ImVec2 min, ImVec2 size);

// Within its scope the spaces between items are exact: the toolkit's vertical item spacing
// is not added. Items on one line stay `x` apart (by default as the style has it).
struct ExactSpacing {
    ExactSpacing() : ExactSpacing(ImGui::GetStyle().ItemSpacing.x) {}
    explicit ExactSpacing(float x) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(x, 0.0f));
    }
    ~ExactSpacing() { ImGui::PopStyleVar(); }
    ExactSpacing(const ExactSpacing&) = delete;
    ExactSpacing& operator=(const ExactSpacing&) = delete;
};

// Items of one horizontal row on a shared centre line, placed explicitly rather than by
// the toolkit's same-line flow, which would align them by their text baseline.
struct RowLine {
    float top = 0;
    float height = 0;
    float next_x = 0;  // where the next item starts
    float gap = 0;     // the row's item spacing

    // A row starting at the cursor, at least `min_height` and the appearance's minimum
    // interactive height tall; `gap` between neighbouring items.
    static RowLine here(const Appearance& appearance, float min_height, float gap);
    void place(float item_height) const {
        ImGui::SetCursorScreenPos(ImVec2(next_x, top + (height - item_height) * 0.5f));
    }
    // Places an item of this width at the right end `right` (right-to-left layouts).
    void place_right(float right, float width, float item_height) const {
        ImGui::SetCursorScreenPos(ImVec2(right - width, top + (height - item_height) * 0.5f));
    }
    // After an item: the next one follows the row's spacing.
    void advance() { next_x = ImGui::GetItemRectMax().x + gap; }
    void space(float w) { next_x += w; }
    // Ends the row: the cursor goes below it, which takes `width` in its scope.
    void finish(float left, float width) const;
};

// A single-line field editing `text` in place, in a box of exactly `box`, with `padding`
// inside the frame. Returns true when the field lost the keyboard focus in this frame.
bool string_field(const char* id, std::string& text, ImVec2 box, ImVec2 padding);

// Whether Enter or the keypad's Enter went down in this frame; with `repeat`, a key held
// down counts again at the toolkit's repeat rate.
bool enter_pressed(bool repeat);

// A combo box showing `preview`, as ImGui::BeginCombo (close it with ImGui::EndCombo);
// the chosen entry's text is white on its accent fill.
bool begin_combo_box(const char* label, const char* preview, ImGuiComboFlags flags = 0);

// After a text field: its outline for the state it is in (hovered: accent_blue; with the
// keyboard focus: the selection stroke, white).
void text_field_outline();

}  // namespace mireldon

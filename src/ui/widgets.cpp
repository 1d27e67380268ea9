/*
 * Draws the program's small shared widgets with the toolkit: labels and wrapped text at a given
 * size, a hand-drawn check box, text placed by the centre of its ink, row placement, a text field
 * and a combo box in the program's colours. Sizes change by pushing the current font at a new size
 * and popping it before returning. Widgets that draw by hand reserve their boxes with Dummy or
 * button_item, so the layout and the last-item rectangle cover them. Most of them record what they
 * drew in the trace for the tests.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/appearance.h"
#include "ui/palette.h"
#include "ui/text_field.h"
#include "ui/text_wrap.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"

namespace mireldon {

void label(std::string_view text, float size, ImU32 color, float wrap_width) {
    // A null font keeps the current face and changes only its size.
    ImGui::PushFont(nullptr, size);
    if (wrap_width > 0.0f) {
        wrapped_text(text, wrap_width, color);
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopStyleColor();
    }
    ImGui::PopFont();
    // The rectangle is the last item's, which TextUnformatted or the Dummy at the end of
    // wrapped_text has just set.
    trace::record(trace::kind::label, text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), size,
                  color);
}

std::vector<TextLine> wrap_lines(std::string_view text, float width) {
    return wrap_lines(text, width, ImGui::GetFont(), ImGui::GetFontSize());
}

std::vector<TextLine> wrap_lines(std::string_view text, float width, ImFont* font, float size) {
    ImFontBaked* baked = font->GetFontBaked(size);
    // Glyph advances are read from the bake and scaled to the size asked for; a bake of exactly
    // that size gives a scale of 1.
    const float scale = size / baked->Size;
    return wrap_text(text, width, [&](char32_t c) {
        return baked->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    });
}

void wrapped_text(std::string_view text, float width, ImU32 color) {
    const std::vector<TextLine> lines = wrap_lines(text, width);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float line_height = ImGui::GetTextLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float widest = 0.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char* b = text.data() + lines[i].begin;
        const char* e = text.data() + lines[i].end;
        // Lines are drawn by hand, each one line height below the last, outside the toolkit's
        // layout.
        draw->AddText(ImVec2(pos.x, pos.y + static_cast<float>(i) * line_height), color, b, e);
        // Unrounded, so that a line that fits the width is no wider than it.
        widest =
            std::max(widest, ImGui::GetFont()->CalcTextSizeA(line_height, FLT_MAX, 0.0f, b, e).x);
    }
    // The Dummy turns all the lines into one item, as wide as the widest and lines times line
    // height tall: 3 lines of 16 take 48, and the cursor goes below them.
    ImGui::Dummy(ImVec2(widest, static_cast<float>(lines.size()) * line_height));
}

ImVec2 text_size(std::string_view text, float size) {
    ImGui::PushFont(nullptr, size);
    ImVec2 s = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    ImGui::PopFont();
    return s;
}

bool check_box(const char* id, std::string_view text, bool& value, float size) {
    ImGui::PushFont(nullptr, size);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The identity comes from `id`, not the text, and CalcTextSize is told not to stop at "##", so
    // the whole text is both measured and drawn.
    const ImGuiID item = ImGui::GetID(id);
    const char* end = text.data() + text.size();
    const ImVec2 text_extent = ImGui::CalcTextSize(text.data(), end, false);
    const float square = ImGui::GetFontSize();
    // With no text there is no gap, so an unlabelled check box is exactly one square wide.
    const float gap = text.empty() ? 0.0f : style.ItemInnerSpacing.x;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 bb_max(pos.x + square + gap + text_extent.x,
                        pos.y + std::max(square, text_extent.y));
    bool toggled = false;
    if (const toolkit::ButtonItem b = toolkit::button_item(item, pos, bb_max); b.shown) {
        const bool hovered = b.hovered, held = b.held;
        if (b.clicked) {
            // The value flips before drawing, so the new state shows in this same frame.
            value = !value;
            toggled = true;
            toolkit::mark_item_edited(item);
        }
        // The looks of idle, hovered and pressed interactive widgets.
        const bool pressed = held && hovered;
        const ImU32 fill = pressed   ? palette::pressed_blue
                           : hovered ? palette::white
                                     : palette::control_gray;
        const ImU32 outline = pressed   ? palette::pressed_blue
                              : hovered ? palette::accent_blue
                                        : palette::line_gray;
        // The square is centred on the item's height: a 16 square beside text 20 high starts 2
        // lower.
        const ImVec2 box_min(pos.x, pos.y + (bb_max.y - pos.y - square) * 0.5f);
        const ImVec2 box_max(box_min.x + square, box_min.y + square);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(box_min, box_max, fill, 4.0f);
        draw->AddRect(box_min, box_max, outline, 4.0f, 0, 1.0f);
        if (value) {
            // The mark is inset by at least a pixel: a 16 square gives a pad of 3 and a mark 10
            // across.
            const float pad = std::max(1.0f, std::floor(square / 5.0f));
            toolkit::draw_check_mark(draw, ImVec2(box_min.x + pad, box_min.y + pad),
                                     pressed ? palette::white : palette::accent_blue,
                                     square - 2 * pad);
        }
        draw->AddText(ImVec2(box_max.x + gap, pos.y), palette::text_primary, text.data(), end);
    }
    ImGui::PopFont();
    // The record is made even when the item was clipped, with its full box.
    trace::record(value ? trace::kind::checked : trace::kind::unchecked, text, pos, bb_max, size,
                  palette::text_primary);
    return toggled;
}

namespace {

// The box `text` inks when drawn at the origin in the current font and size (the line's
// box when nothing in it is visible).
struct InkBox {
    ImVec2 min, max;
};

InkBox text_ink(std::string_view text) {
    ImFontBaked* baked = ImGui::GetFontBaked();
    const float scale = ImGui::GetFontSize() / baked->Size;
    InkBox ink{ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX)};
    float x = 0.0f;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        unsigned int c = 0;
        s += toolkit::next_utf8_char(c, s, end);
        // Control characters such as newline are skipped without advancing, and so is a missing
        // glyph; a glyph with no ink, such as a space, only moves x on.
        if (c < 32) continue;
        const ImFontGlyph* glyph = baked->FindGlyph(static_cast<ImWchar>(c));
        if (!glyph) continue;
        if (glyph->Visible) {
            ink.min.x = std::min(ink.min.x, x + glyph->X0 * scale);
            ink.max.x = std::max(ink.max.x, x + glyph->X1 * scale);
            ink.min.y = std::min(ink.min.y, glyph->Y0 * scale);
            ink.max.y = std::max(ink.max.y, glyph->Y1 * scale);
        }
        x += glyph->AdvanceX * scale;
    }
    // Text with no ink, such as only spaces, leaves min above max; the box then spans the pen's
    // advance and one font size of height.
    if (ink.min.x > ink.max.x) ink = InkBox{ImVec2(0.0f, 0.0f), ImVec2(x, ImGui::GetFontSize())};
    return ink;
}

}  // namespace

ImVec2 centred_text_pos(ImVec2 min, ImVec2 max, std::string_view text) {
    // The result is the box's centre minus the ink's centre: a box from x 0 to 100 with ink from 2
    // to 40 gives (100 - 42) / 2 = 29, which puts the ink at 31 to 69, around 50.
    const InkBox ink = text_ink(text);
    // Whole pixels, as the toolkit draws text.
    return ImVec2(toolkit::round_pixel((min.x + max.x - ink.min.x - ink.max.x) * 0.5f),
                  toolkit::round_pixel((min.y + max.y - ink.min.y - ink.max.y) * 0.5f));
}

void centred_label(ImVec2 min, ImVec2 max, std::string_view text, ImU32 color) {
    ImGui::GetWindowDrawList()->AddText(centred_text_pos(min, max, text), color, text.data(),
                                        text.data() + text.size());
}

void space(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

void take_box(ImVec2 min, ImVec2 size) {
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(size);
}

RowLine RowLine::here(const Appearance& appearance, float min_height, float gap) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    return RowLine{p.y, std::max(min_height, appearance.text.interact_min_height), p.x, gap};
}

void RowLine::finish(float left, float width) const {
    // The box starts at the row's top, so the cursor lands below the row and the layout counts the
    // row's full height and `width`.
    take_box(ImVec2(left, top), ImVec2(width, height));
}

bool enter_pressed(bool repeat) {
    return ImGui::IsKeyPressed(ImGuiKey_Enter, repeat) ||
           ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, repeat);
}

bool string_field(const char* id, std::string& text, ImVec2 box, ImVec2 padding) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    TextFieldState field{&text, false};
    // std::string keeps room for its terminator past capacity(), so capacity + 1 bytes are
    // writable; the resize flag hands growth of the string to text_field_callback.
    toolkit::sized_input_text(id, text.data(), static_cast<int>(text.capacity()) + 1, box,
                              ImGuiInputTextFlags_CallbackResize, text_field_callback, &field);
    ImGui::PopStyleVar();
    text_field_outline();
    // text_field_outline only draws and adds no item, so IsItemDeactivated still reads the field.
    return ImGui::IsItemDeactivated();
}

namespace {

// Whether the widget of this label is held pressed: known before it is drawn, so that
// its text can be white in the same frame.
bool held(const char* label) { return toolkit::active_id() == ImGui::GetID(label); }

// Style colours pushed within a scope, popped at its end: as many as were pushed.
class ScopedColours {
  public:
    ScopedColours() = default;
    ~ScopedColours() {
        if (count_ > 0) ImGui::PopStyleColor(count_);
    }
    ScopedColours(const ScopedColours&) = delete;
    ScopedColours& operator=(const ScopedColours&) = delete;

    // Each push is counted, so the destructor pops exactly as many as ran, conditional pushes
    // included.
    void push(ImGuiCol which, ImU32 color) {
        ImGui::PushStyleColor(which, color);
        ++count_;
    }

  private:
    int count_ = 0;
};

// The Frame colours serve the frame and the Button colours serve the combo's arrow; the text turns
// white only while the control is pressed.
void push_control_colours(ScopedColours& colours, bool pressed) {
    colours.push(ImGuiCol_FrameBg, palette::control_gray);
    colours.push(ImGuiCol_FrameBgHovered, palette::white);
    colours.push(ImGuiCol_FrameBgActive, palette::pressed_blue);
    colours.push(ImGuiCol_Button, palette::control_gray);
    colours.push(ImGuiCol_ButtonHovered, palette::white);
    colours.push(ImGuiCol_ButtonActive, palette::pressed_blue);
    if (pressed) colours.push(ImGuiCol_Text, palette::white);
}

void outline(ImVec2 min, ImVec2 max, ImU32 color) {
    ImGui::GetWindowDrawList()->AddRect(min, max, color, ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

// The outline of the frame just drawn, for its state.
void state_outline(ImVec2 min, ImVec2 max, bool open) {
    // Active wins: pressed_blue while held, accent_blue when hovered or open, and no outline when
    // idle.
    if (ImGui::IsItemActive())
        outline(min, max, palette::pressed_blue);
    else if (open || ImGui::IsItemHovered())
        outline(min, max, palette::accent_blue);
}

}  // namespace

bool begin_combo_box(const char* label, const char* preview, ImGuiComboFlags flags) {
    // This is read before BeginCombo, which draws the frame at once, so the open colours can be
    // pushed in time; pushed later, they override the control colours because the last push wins.
    const bool was_open = toolkit::combo_popup_open(label);
    bool open = false;
    {
        // The colours are the frame's only: the popup's entries come after this scope.
        ScopedColours colours;
        push_control_colours(colours, held(label));
        if (was_open) {
            // Open: white fill and the accent outline, as while hovered.
            colours.push(ImGuiCol_FrameBg, palette::white);
            colours.push(ImGuiCol_Button, palette::white);
        }
        open = ImGui::BeginCombo(label, preview, flags);
    }
    // The combo's frame is the last item until its popup draws entries.
    const ImVec2 frame_min = ImGui::GetItemRectMin(), frame_max = ImGui::GetItemRectMax();
    if (open) {
        // Inside the popup now: the outline goes on the frame in its parent window.
        ImGui::GetForegroundDrawList()->AddRect(frame_min, frame_max, palette::accent_blue,
                                                ImGui::GetStyle().FrameRounding, 0, 1.0f);
    } else {
        // was_open keeps the accent outline in the frame where the popup has just closed.
        state_outline(frame_min, frame_max, was_open);
    }
    return open;
}

void text_field_outline() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // This reads the last item, so it must come right after the field's widget.
    if (ImGui::IsItemActive())
        outline(min, max, palette::white);
    else if (ImGui::IsItemHovered())
        outline(min, max, palette::accent_blue);
}

}  // namespace mireldon

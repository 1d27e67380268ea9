#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "detect/text_kind.h"
#include "ui/appearance.h"
#include "ui/buttons.h"
#include "ui/palette.h"
#include "ui/text_field.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/widgets.h"
#include "ui/window_fit.h"
#include "ui/windows/dialogs.h"

namespace mireldon {

namespace {

constexpr const char* window_title = "セル内容を編集";
constexpr const char* html_hint =
    "HTMLコンテンツを検出しました。「プレビュー」をクリックしてブラウザで確認できます";
constexpr const char* url_hint =
    "URLを検出しました。「プレビュー」をクリックしてブラウザで開けます";
constexpr const char* usage_hint =
    "複数行テキストを編集\u3000\u00B7\u3000Ctrl+Enter で保存\u3000\u00B7\u3000Esc でキャンセル";
constexpr const char* save_label = "保存（Ctrl+Enter）";
constexpr const char* cancel_label = "キャンセル";
constexpr const char* preview_label = "プレビュー";

constexpr float button_gap = 8.0f;
constexpr const char* text_area_id = "##cell_editor_text";

// The default size: a share of the main window's within bounds, and never nearer the main
// window's edges than these rooms.
constexpr float width_share = 0.45f, height_share = 0.5f;
constexpr float least_default_width = 480.0f, most_default_width = 900.0f;
constexpr float least_default_height = 340.0f, most_default_height = 600.0f;
constexpr float edge_room_x = 40.0f, edge_room_y = 80.0f;
// The hint's one-line box: the text size and a little, and never lower than this.
constexpr float hint_extra = 6.0f, least_hint_height = 20.0f;
// What the least height holds beside the hint and the buttons: the field at its
// smallest, the gaps and the window's title and padding.
constexpr float field_room = 172.0f;
// The parts from top to bottom: the hint, a gap, the field (it leaves some room below it
// beside the buttons' height, and is never lower than its least height), a gap, the buttons.
constexpr float gap_below_hint = 6.0f, gap_above_buttons = 8.0f;
constexpr float room_below_field = 10.0f, least_field_height = 80.0f;
// The field's frame.
constexpr float field_padding = 10.0f, field_border = 1.0f, field_rounding = 8.0f;
// The window: never narrower than this, its padding on every side, its corners.
constexpr float least_width = 400.0f, window_padding = 16.0f, window_rounding = 12.0f;

// The button row's width: save, cancel and, when shown, preview, 8 apart.
float button_row_width(float s, bool preview) {
    float w =
        styled_button_width(save_label, s) + button_gap + styled_button_width(cancel_label, s);
    if (preview) w += button_gap + styled_button_width(preview_label, s);
    return w;
}

const char* hint_for(bool html, bool url) { return html ? html_hint : url ? url_hint : usage_hint; }

// The hint's box: the one-line box, or the hint's lines where it wraps to more.
float hint_box_height(const Appearance& appearance, std::string_view hint, float s, float width,
                      float one_line) {
    ImGui::PushFont(proportional_font(appearance), s);
    const float lines = static_cast<float>(wrap_lines(hint, width).size());
    const float height = lines * ImGui::GetTextLineHeight();
    ImGui::PopFont();
    return std::max(one_line, height);
}

// The sizes for base size `s` and the main window's content area `main`.
struct CellEditorSizes {
    float button_height = 0, hint_height = 0, min_height = 0;
    float width = 0, height = 0;  // the default and largest size
};

CellEditorSizes cell_editor_sizes(float s, ImVec2 main) {
    CellEditorSizes z;
    z.button_height = button_height(s);
    z.hint_height = std::max(s + hint_extra, least_hint_height);
    z.min_height = z.hint_height + z.button_height + field_room;
    z.width =
        std::min(main.x - edge_room_x,
                 std::min(most_default_width, std::max(least_default_width, width_share * main.x)));
    z.height = std::max(z.min_height,
                        std::min(main.y - edge_room_y,
                                 std::min(most_default_height,
                                          std::max(least_default_height, height_share * main.y))));
    return z;
}

// The hint, in grey at size `s`, in a box of the available width and `box_height`.
void editor_note_label(const Appearance& appearance, std::string_view hint, float s,
                       float box_height) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Wrapped to the window's width: the window may be narrower than the hint.
    ImGui::BeginGroup();
    ImGui::PushFont(proportional_font(appearance), s);
    wrapped_text(hint, width, palette::text_secondary);
    ImGui::PopFont();
    const ImVec2 text_max = ImGui::GetItemRectMax();
    take_box(pos, ImVec2(width, box_height));
    ImGui::EndGroup();
    trace::record(trace::kind::label, hint, pos, text_max, s, palette::text_secondary);
}

// The field over the edit's text, the available width by `height`; takes the keyboard
// focus once, when the edit asks for it.
void cell_editor_text_area(const Appearance& appearance, CellEdit& edit, float s, float height) {
    const ImVec2 size(ImGui::GetContentRegionAvail().x, height);
    const ImGuiID id = ImGui::GetID(text_area_id);
    // The field's own frame is the framed area: its outline is drawn over its fill, so it
    // shows (an outline drawn before the field lay under the field's white).
    ImGui::PushFont(proportional_font(appearance), s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(field_padding, field_padding));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, field_border);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, field_rounding);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::white);
    // Hovered as in the last frame: the outline is drawn before the field looks at the pointer.
    const bool hovered = toolkit::hovered_id_last_frame() == id;
    ImGui::PushStyleColor(ImGuiCol_Border, hovered ? palette::accent_blue : palette::line_gray);
    if (edit.focus_pending) {
        ImGui::SetKeyboardFocusHere();
        edit.focus_pending = false;
    }
    TextFieldState field{&edit.text, false};
    ImGui::InputTextMultiline(text_area_id, edit.text.data(), edit.text.capacity() + 1, size,
                              ImGuiInputTextFlags_CallbackResize, text_field_callback, &field);
    trace::record(trace::kind::editor_text, edit.text, ImGui::GetItemRectMin(),
                  ImGui::GetItemRectMax(), s, palette::text_primary);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
}

// Save, cancel and, for HTML or a web address, preview, from the right edge leftwards.
void cell_editor_buttons(std::vector<Action>& actions, float s, bool html, bool url) {
    // Laid out from the right edge leftwards, centred on the row's height.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    const float height = button_height(s);
    float x = right;
    auto add = [&](const char* label, ButtonKind kind, Action action) {
        x -= styled_button_width(label, s);
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        if (styled_button(label, kind, s).clicked) actions.push_back(action);
        x -= button_gap;
    };
    add(save_label, ButtonKind::Primary, Action::CommitEditorEdit);
    add(cancel_label, ButtonKind::Secondary, Action::CancelEditorEdit);
    if (html || url) add(preview_label, ButtonKind::Secondary, Action::PreviewEdit);
    take_box(ImVec2(right - ImGui::GetContentRegionAvail().x, top), ImVec2(0.0f, height));
}

// Hint, field and buttons, inside the window; `html` and `url` tell what the text holds.
void cell_editor_body(App& app, const Appearance& appearance, bool html, bool url) {
    CellEdit& edit = *app.editor_edit;
    const float s = app.font_size;
    const CellEditorSizes z = cell_editor_sizes(s, ImGui::GetMainViewport()->Size);
    editor_note_label(appearance, hint_for(html, url), s, z.hint_height);
    space(gap_below_hint);
    const float area = std::max(
        ImGui::GetContentRegionAvail().y - z.button_height - room_below_field, least_field_height);
    cell_editor_text_area(appearance, edit, s, area);
    space(gap_above_buttons);
    cell_editor_buttons(app.actions, s, html, url);
}

}  // namespace

void cell_editor_window(App& app, const Appearance& appearance) {
    if (!app.editor_edit) return;
    // Looked at before anything is drawn, whichever widget holds the focus; the field
    // never sees these keys.
    const bool enter = enter_pressed(false);
    if (ImGui::GetIO().KeyCtrl && enter) {
        app.actions.push_back(Action::CommitEditorEdit);
        return;
    }
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        app.actions.push_back(Action::CancelEditorEdit);
        return;
    }

    const bool html = is_html(app.editor_edit->text);
    const bool url = is_url(app.editor_edit->text);
    const ImGuiViewport* main = ImGui::GetMainViewport();
    const CellEditorSizes z = cell_editor_sizes(app.font_size, main->Size);
    // Never narrower than its buttons, which at large sizes need more than the width the
    // main window gives it.
    const float buttons =
        std::min(button_row_width(app.font_size, html || url) + 2.0f * window_padding,
                 main->Size.x - edge_room_x);
    // Never so low that the hint's lines leave the field less than its room. Each opening
    // takes its size from the main window anew, whatever size an earlier edit was left at.
    const bool opening = app.editor_edit->focus_pending;
    const std::optional<ImVec2> shown = toolkit::window_size(window_id::cell_editor);
    const float inner = (shown && !opening ? shown->x : z.width) - 2.0f * window_padding;
    const float hint_box =
        hint_box_height(appearance, hint_for(html, url), app.font_size, inner, z.hint_height);
    FittedWindow window{window_title, window_id::cell_editor};
    window.min_size =
        ImVec2(std::max(least_width, buttons), z.min_height - z.hint_height + hint_box);
    window.max_size = ImVec2(std::max(z.width, window.min_size.x), z.height);
    ImGui::SetNextWindowSize(ImVec2(z.width, z.height), ImGuiCond_Appearing);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(window_padding, window_padding));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, window_rounding);
    const bool open = begin_fitted_window(window);
    ImGui::PopStyleVar(2);
    if (open) {
        ExactSpacing exact(button_gap);  // the parts stand exactly as laid out
        cell_editor_body(app, appearance, html, url);
    }
    ImGui::End();
}

}  // namespace mireldon

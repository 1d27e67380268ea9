#include <imgui.h>

#include <cfloat>
#include <string>

#include "app/search_state.h"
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

constexpr float contents_width = 440.0f;
constexpr float max_contents_height = 360.0f;
constexpr const char* query_field_id = "##search_query";

// Whether this window is the one the user works in: the floating window that took the
// focus last. The main window's bands never come to the front and do not count, so a click
// into the font-size field leaves it so; a click into another window ends it.
bool window_is_focused() {
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##focused");
    if (const std::optional<bool> here = toolkit::focus_is_in_current_window())
        memory->SetBool(key, *here);
    return memory->GetBool(key, true);
}

// Whether the field should ask for the focus this frame: while it lacks it and the window
// is the focused one, except while a pointer button is down: a focus move would cancel the
// press on a button, a scroll bar or a drag, so the field waits for the release (whose click
// still counts).
bool should_take_focus(ImGuiID field, bool window_focused) {
    return window_focused && toolkit::active_id() != field && !ImGui::IsAnyMouseDown();
}

// What the query field reports of this frame.
struct QueryField {
    bool focused = false;
    bool enter = false;  // Enter was pressed in it
};

QueryField query_field(App& app, const Appearance& appearance, float font_size,
                       float field_height) {
    const ImGuiID id = ImGui::GetID(query_field_id);
    const bool had_focus = toolkit::active_id() == id;
    // First or repeated, any modifiers; several in one frame count once.
    const bool enter_pressed = ImGui::IsKeyPressed(ImGuiKey_Enter, true) ||
                               ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true);
    if (had_focus && enter_pressed) {
        // Enter steps through the hits; the field keeps its focus and caret.
        toolkit::lock_key_this_frame(ImGuiKey_Enter, id);
        toolkit::lock_key_this_frame(ImGuiKey_KeypadEnter, id);
    }
    ImGui::PushFont(proportional_font(appearance), font_size);
    const float line = ImGui::GetFontSize();
    ImGui::PushStyleVar(
        ImGuiStyleVar_FramePadding,
        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (field_height - line) * 0.5f)));
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    TextFieldState field{&app.search_query, !had_focus};
    // Taking the focus back by request keeps the window where it is among the others; a
    // click on the window still brings it to the front.
    const ImGuiWindowFlags flags = toolkit::current_window_flags();
    if (toolkit::activated_by_nav(id))
        toolkit::set_current_window_flags(flags | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::InputText(query_field_id, app.search_query.data(), app.search_query.capacity() + 1,
                     ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways,
                     text_field_callback, &field);
    toolkit::set_current_window_flags(flags);
    text_field_outline();
    trace::record(trace::kind::field, app.search_query, ImGui::GetItemRectMin(),
                  ImGui::GetItemRectMax(), font_size, palette::text_primary);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    // Asked for in every frame: whatever took the focus gives it back by the next frame.
    if (should_take_focus(id, window_is_focused())) ImGui::SetKeyboardFocusHere(-1);
    const bool focused = had_focus || toolkit::active_id() == id;
    return {focused, focused && enter_pressed};
}

// Whether the frame only types into the field while more keys wait for it: then the hits
// can wait for the text the typing reaches. Enter, or a command of this frame, needs them
// now; a click on a step button has taken the focus from the field by its release.
bool typing_goes_on(const App& app, const QueryField& field) {
    return field.focused && !field.enter && app.actions.empty() && toolkit::typing_queued();
}

// Places the next item so that its right edge stands at `right`.
void place_before(float& right, float width, float top) {
    right -= width;
    ImGui::SetCursorScreenPos(ImVec2(right, top));
}

// One step button, disabled without hits.
void step_button(std::vector<Action>& actions, const char* text, Action action, bool has_hits,
                 float font_size) {
    ImGui::BeginDisabled(!has_hits);
    const bool clicked = styled_button(text, ButtonKind::Secondary, font_size).clicked;
    ImGui::EndDisabled();
    if (clicked && has_hits) actions.push_back(action);
}

// "閉じる", "次へ", "前へ", placed leftwards from `right` on the line `top`.
void search_dialog_controls(bool& show_search, std::vector<Action>& actions, float& right,
                            float top, float font_size, bool has_hits) {
    place_before(right, styled_button_width("閉じる", font_size), top);
    if (styled_button("閉じる", ButtonKind::Secondary, font_size).clicked) show_search = false;
    right -= 8.0f;
    place_before(right, styled_button_width("次へ", font_size), top);
    step_button(actions, "次へ", Action::FindNext, has_hits, font_size);
    right -= 8.0f;
    place_before(right, styled_button_width("前へ", font_size), top);
    step_button(actions, "前へ", Action::FindPrev, has_hits, font_size);
}

// A row as wide as the contents whose buttons line up from its right edge.
void search_button_row(bool& show_search, std::vector<Action>& actions, float font_size,
                       bool has_hits) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float height = button_height(font_size);
    // The row is as wide as the contents; the buttons line up from its right edge.
    float right = start.x + contents_width;
    search_dialog_controls(show_search, actions, right, start.y, font_size, has_hits);
    take_box(start, ImVec2(contents_width, height));
}

// The label, the query field (which takes the focus back in every frame), the hit line
// and the buttons, 440 points wide. Enter in the field steps to the first or next hit.
void search_dialog_body(App& app, const Appearance& appearance, float font_size,
                        float field_height) {
    ExactSpacing exact;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(contents_width, 0.0f));
    ImGui::PushItemWidth(contents_width);
    label("検索するテキストを入力してください：", font_size, palette::text_primary);
    space(6.0f);
    const QueryField field = query_field(app, appearance, font_size, field_height);
    refresh_search_hits(app, typing_goes_on(app, field));
    space(6.0f);
    label(search_hit_text(app), font_size, palette::text_secondary);
    space(8.0f);
    const bool has_hits = !app.search_hits.empty();
    search_button_row(app.show_search, app.actions, font_size, has_hits);
    if (field.enter && !app.search_hits.empty())
        app.actions.push_back(app.navigating_hits ? Action::FindNext : Action::FindFirst);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

}  // namespace

void search_window(App& app, const Appearance& appearance) {
    if (!app.show_search) return;
    const float font_size = app.font_size;
    const float field_height = std::max(font_size + 14.0f, 28.0f);
    bool open = true;

    ImGui::SetNextWindowSize(ImVec2(400.0f, 0.0f), ImGuiCond_FirstUseEver);
    // The title is drawn in the heading style.
    ImGui::PushFont(nullptr, appearance.text.heading);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame_extra = ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y;
    FittedWindow window{"行を検索", window_id::search, &open, ImGuiWindowFlags_AlwaysAutoResize};
    window.max_size.y = max_contents_height + frame_extra;
    window.first_offset = ImVec2(12.0f, 8.0f);
    const bool shown = begin_fitted_window(window);
    ImGui::PopFont();
    if (shown) search_dialog_body(app, appearance, font_size, field_height);
    ImGui::End();

    if (!open && app.show_search) {
        app.show_search = false;
        reset_search_state(app);
    } else if (!app.show_search) {
        reset_search_state(app);
    }
}

}  // namespace mireldon


#include <algorithm>
#include <string>

#include "ui/buttons.h"
#include "ui/palette.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"
#include "ui/widgets.h"
#include "ui/windows/dialog_frame.h"
#include "ui/windows/dialogs.h"

namespace mireldon {

namespace {

constexpr float contents_width = 420.0f;
constexpr float combo_width = 360.0f;
// An entry of an empty name still takes a width: 0 would ask for the toolkit's own.
constexpr float least_entry_width = 1.0f;
constexpr float button_gap = 8.0f;
// Below the text, and above the buttons.
constexpr float gap_below_text = 6.0f, gap_above_buttons = 8.0f;
// At first the window stands this far into the main window's work area, this wide.
constexpr float first_offset_x = 12.0f, first_offset_y = 120.0f, first_width = 400.0f;

// Entries show the header text unchanged ("##" included); duplicates differ by position.
void blank_filter_column_list(const Header& header, std::size_t& choice, float size) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        const float width = std::max(text_size(name, size).x, least_entry_width);
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable("##entry", i == choice, toolkit::selectable_span_avail_width,
                              ImVec2(width, 0.0f)) &&
            i != choice)
            choice = i;
        const ImVec2 min = ImGui::GetItemRectMin();
        // The chosen entry's text in the selection stroke, white on the accent fill.
        const ImU32 color = i == choice ? palette::white : palette::text_primary;
        ImGui::GetWindowDrawList()->AddText(min, color, name.data(), name.data() + name.size());
        trace::record(trace::kind::entry, name, min, ImGui::GetItemRectMax(), size, color);
        ImGui::PopID();
    }
}

void blank_filter_buttons(std::vector<Action>& actions, RowLine& row, float right, float size) {
    const float apply_w = styled_button_width("適用", size);
    row.place_right(right, apply_w, button_height(size));
    if (styled_button("適用", ButtonKind::Primary, size).clicked)
        actions.push_back(Action::ApplyBlankFilter);
    const float clear_right = right - apply_w - button_gap;
    row.place_right(clear_right, styled_button_width("フィルター解除", size), button_height(size));
    if (styled_button("フィルター解除", ButtonKind::Secondary, size).clicked)
        actions.push_back(Action::ClearBlankFilter);
}

// A right-to-left layout over the whole row.
void blank_filter_button_row(const Appearance& appearance, std::vector<Action>& actions,
                             float size) {
    const float left = ImGui::GetCursorScreenPos().x;
    RowLine row = RowLine::here(appearance, button_height(size), ImGui::GetStyle().ItemSpacing.x);
    blank_filter_buttons(actions, row, left + contents_width, size);
    row.finish(left, contents_width);
}

void blank_filter_body(const Appearance& appearance, const Header& header,
                       std::size_t& blank_filter_choice, std::vector<Action>& actions, float size) {
    label("空欄を確認したい列を選択してください。選択した列が空の行だけを表示します。", size,
          palette::text_primary, contents_width);
    add_space(gap_below_text);
    std::size_t working = blank_filter_choice;
    ImGui::PushFont(nullptr, size);
    ImGui::SetNextItemWidth(combo_width);
    if (begin_combo_box("##blank_filter_column", "", toolkit::combo_custom_preview)) {
        blank_filter_column_list(header, working, size);
        ImGui::EndCombo();
    }
    // The shown text is drawn as is; a choice beyond the last column shows nothing.
    const std::string shown = working < header.size() ? header[working] : std::string();
    trace::record(trace::kind::combo, shown, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), size,
                  palette::text_primary);
    if (toolkit::begin_combo_preview()) {
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
        toolkit::end_combo_preview();
    }
    ImGui::PopFont();
    blank_filter_choice = working;
    add_space(gap_above_buttons);
    blank_filter_button_row(appearance, actions, size);
}

}  // namespace

void blank_filter_window(App& app, const Appearance& appearance) {
    if (!app.show_blank_filter) return;
    const float size = app.font_size;
    ImGui::SetNextWindowSize(ImVec2(first_width, 0.0f), ImGuiCond_FirstUseEver);
    FittedWindow window{"空欄行フィルター", window_id::blank_filter};
    window.flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize;
    window.first_offset = ImVec2(first_offset_x, first_offset_y);
    dialog_window(appearance, app.show_blank_filter, window, [&] {
        blank_filter_body(appearance, app.header, app.blank_filter_choice, app.actions, size);
    });
}

}  // namespace mireldon

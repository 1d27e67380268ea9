/*
 * Draws the column visibility dialog while its show flag is set: a top row with a check box that
 * sets or clears every column and an apply button, then a separator and a scrolling list with one
 * check box per column. The check boxes write straight into the column checks, and the apply
 * button only queues the apply action.
 */
#include <algorithm>
#include <string>

#include "ui/buttons.h"
#include "ui/widgets.h"
#include "ui/windows/dialog_frame.h"
#include "ui/windows/dialogs.h"

namespace mireldon {

namespace {

// The window's size the first time it opens; the user may resize it.
constexpr float first_width = 400.0f, first_height = 500.0f;
// Above the top row, and between the column entries.
constexpr float gap_above_top_row = 4.0f, gap_between_columns = 2.0f;

// The row reserves the button's box ending at `right` before the button is drawn, so the button
// stands at the row's right edge.
void column_apply_button(std::vector<Action>& actions, RowLine& row, float right, float size) {
    row.place_right(right, styled_button_width("適用", size), button_height(size));
    if (styled_button("適用", ButtonKind::Primary, size).clicked)
        actions.push_back(Action::ApplyColumns);
}

void column_visibility_top_row(const Appearance& appearance, std::vector<bool>& column_checks,
                               std::vector<Action>& actions, float size) {
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = ImGui::GetContentRegionAvail().x;
    RowLine row = RowLine::here(appearance, button_height(size), ImGui::GetStyle().ItemSpacing.x);
    // An empty list counts as all set.
    bool all_set =
        std::all_of(column_checks.begin(), column_checks.end(), [](bool b) { return b; });
    row.place(text_size("すべて選択 / すべて解除", size).y);
    // After a click, `all_set` holds the box's new state and every check takes it: with checks
    // {on, off, on}, the box shows off and a click turns all three on.
    if (check_box("##all", "すべて選択 / すべて解除", all_set, size))
        column_checks.assign(column_checks.size(), all_set);
    row.advance();
    // The rest of the row, right to left.
    column_apply_button(actions, row, left + width, size);
    row.finish(left, width);
}

void column_checkbox_list(const Header& header, std::vector<bool>& column_checks, float size) {
    // Only columns present in both lists get an entry, so a shorter check list hides the extra
    // header names.
    const std::size_t n = std::min(header.size(), column_checks.size());
    for (std::size_t i = 0; i < n; ++i) {
        add_space(gap_between_columns);
        bool checked = column_checks[i];
        // The index makes each entry's identity distinct, since every entry shares the "##column"
        // id and header names may repeat.
        ImGui::PushID(static_cast<int>(i));
        // Labels number columns from 1, e.g. index 2 named "price" shows "3 - price".
        if (check_box("##column", std::to_string(i + 1) + " - " + header[i], checked, size))
            column_checks[i] = checked;
        ImGui::PopID();
    }
}

void column_visibility_contents(const Appearance& appearance, const Header& header,
                                std::vector<bool>& column_checks, std::vector<Action>& actions,
                                float size) {
    add_space(gap_above_top_row);
    column_visibility_top_row(appearance, column_checks, actions, size);
    ImGui::Separator();
    // Fills the rest of the window and scrolls vertically only.
    ImGui::BeginChild("##columns", ImVec2(0.0f, 0.0f));
    column_checkbox_list(header, column_checks, size);
    ImGui::EndChild();
}

}  // namespace

void column_visibility_window(App& app, const Appearance& appearance) {
    if (!app.show_columns_dialog) return;
    const float size = app.font_size;
    ImGui::SetNextWindowSize(ImVec2(first_width, first_height), ImGuiCond_FirstUseEver);
    dialog_window(appearance, app.show_columns_dialog,
                  {"表示する列を選択してください", window_id::column_visibility}, [&] {
                      column_visibility_contents(appearance, app.header, app.column_checks,
                                                 app.actions, size);
                  });
}

}  // namespace mireldon

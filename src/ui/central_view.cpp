/*
 * Fills the central panel with one of three views, chosen each frame from the app's state. A load
 * in progress shows a title and a clamped progress bar. With no header it shows the welcome texts
 * and the site link, and otherwise the table. Both fixed views stack their items down a
 * CenteredColumn, which keeps the scope's left edge and width so each item can be centred on its
 * own.
 */
#include "ui/central_view.h"

#include <algorithm>
#include <string>

#include "ui/buttons.h"
#include "ui/palette.h"
#include "ui/table_view.h"
#include "ui/trace.h"
#include "ui/widgets.h"

namespace mireldon {

namespace {

// Items of a top-down scope, each centred horizontally in the scope's width.
struct CenteredColumn {
    float left;
    float width;

    // Must be taken before the scope's first item, while the cursor still sits at the scope's left
    // edge.
    static CenteredColumn here() {
        return {ImGui::GetCursorPosX(), ImGui::GetContentRegionAvail().x};
    }
    // A scope 400 wide and an item 100 wide put the item at left + 150; an item wider than the
    // scope starts at left.
    void center(float item_width) const {
        ImGui::SetCursorPosX(left + std::max(0.0f, (width - item_width) * 0.5f));
    }
    void label(std::string_view text, float size, ImU32 color) const {
        std::string t(text);
        // The font is pushed before measuring, so the centring uses the width of the text as
        // drawn.
        ImGui::PushFont(nullptr, size);
        center(ImGui::CalcTextSize(t.c_str()).x);
        ImGui::PushStyleColor(ImGuiCol_Text, color);
        ImGui::TextUnformatted(t.c_str());
        trace::record(trace::kind::label, t, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), size,
                      color);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
};

void welcome_view() {
    ExactSpacing exact;
    CenteredColumn col = CenteredColumn::here();
    // Puts the title about a quarter of the way down the free height.
    space(0.28f * ImGui::GetContentRegionAvail().y);
    col.label("Mireldon", 32.0f, palette::text_primary);
    space(10.0f);
    col.label("日本EC向けの軽量CSV編集ツール", 18.0f, palette::text_secondary);
    space(6.0f);
    col.label("Shift-JIS / CP932・0落ち対策・HTMLプレビュー対応", 14.0f, palette::text_secondary);
    space(18.0f);
    const char* link = "Zorvikの関連ツールを見る";
    // Measured under the same 14-point font the link draws itself with; maker_site_link pushes its
    // own font, so this one is popped first.
    ImGui::PushFont(nullptr, 14.0f);
    col.center(ImGui::CalcTextSize(link).x);
    ImGui::PopFont();
    maker_site_link(link, 14.0f, palette::text_secondary);
    space(14.0f);
    col.label(
        "上の「開く」からCSVファイルを選択できます。UTF-8 / UTF-8 BOM / CP932 / Shift-JIS "
        "を自動認識します。",
        12.5f, palette::text_secondary);
}

void loading_view(float progress) {
    ExactSpacing exact;
    CenteredColumn col = CenteredColumn::here();
    space(0.4f * ImGui::GetContentRegionAvail().y);
    col.label("読み込み中…", 18.0f, ImGui::GetColorU32(ImGuiCol_Text));
    space(8.0f);
    // The bar is 360 wide and centred like the labels; progress outside 0 to 1 is clamped, and the
    // empty overlay text hides the toolkit's own percentage.
    col.center(360.0f);
    float fraction = std::clamp(progress, 0.0f, 1.0f);
    ImGui::ProgressBar(fraction, ImVec2(360.0f, 0.0f), "");
    trace::record(trace::kind::progress, std::to_string(fraction), ImGui::GetItemRectMin(),
                  ImGui::GetItemRectMax());
}

}  // namespace

void central_panel_body(App& app, const Appearance& appearance) {
    // The loading view is checked first, so a load in progress hides the table even while a header
    // is already present.
    if (app.loading)
        loading_view(app.loading->progress);
    else if (app.header.empty())
        welcome_view();
    else
        show_table_view(app, appearance);
}

}  // namespace mireldon

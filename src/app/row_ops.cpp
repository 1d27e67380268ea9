#include "app/row_ops.h"

#include <algorithm>
#include <string>

#include "app/cell_edit.h"
#include "app/document.h"
#include "base/big_buffer.h"
#include "model/lossy_text.h"
#include "platform/platform.h"

namespace mireldon {

namespace {

// Titled 警告 but an information box, unlike the save's warnings: nothing is at risk, the
// user only has to select rows first.
void warn(const char* text) {
    platform::message_box("警告", text, platform::BoxLevel::Info, platform::BoxButtons::Ok);
}

// The clipboard could not be used; nothing else has changed.
void clipboard_failed(const char* text) {
    platform::message_box("エラー", text, platform::BoxLevel::Error, platform::BoxButtons::Ok);
}

// Copies of the selected rows that exist, in ascending index order.
Rows collect_selected(const App& app) {
    Rows out;
    out.reserve(app.selected_rows.size());
    for (std::size_t i : app.selected_rows) {
        if (i >= app.rows.size()) break;  // the set is ordered: the rest lie beyond too
        out.push_back(app.rows[i]);
    }
    return out;
}

// Removes the selected rows that exist in one pass over the table; the same result as
// removing them one by one from the highest index down, without moving the tail once per row.
void remove_selected(App& app) {
    Rows& rows = app.rows;
    auto next = app.selected_rows.begin();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (next != app.selected_rows.end() && *next == i) {
            ++next;
            continue;
        }
        if (kept != i) rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
    app.selected_rows.clear();
    app.anchor_row.reset();
}

void record_row_change(App& app) {
    note_table_change(app);
    push_undo(app.history, app.header, app.rows);
    update_status_line(app);
}

// The length of the text copy_text builds.
std::size_t selection_text_size(const App& app) {
    if (app.selected_rows.empty()) return 0;
    const std::size_t tabs = app.column_order.empty() ? 0 : app.column_order.size() - 1;
    std::size_t total = app.selected_rows.size() - 1;  // line feeds
    for (std::size_t i : app.selected_rows) {
        if (i >= app.rows.size()) break;
        const Row& row = app.rows[i];
        total += tabs;
        for (std::size_t c : app.column_order) total += row.cell_or_empty(c).size();
    }
    return total;
}

}  // namespace

void copy_rows(App& app) {
    if (app.selected_rows.empty()) return warn("コピーする行を選択してください！");
    app.row_clipboard = collect_selected(app);
    app.clipboard_from_cut = false;
    show_toast(app, std::to_string(app.row_clipboard.size()) + " 行をコピーしました");
}

void cut_rows(App& app) {
    if (app.selected_rows.empty()) return warn("切り取る行を選択してください！");
    write_back_pending_edits(app);  // before the copy, so the cut rows carry the typed text
    app.row_clipboard = collect_selected(app);
    app.clipboard_from_cut = true;
    remove_selected(app);
    record_row_change(app);
    show_toast(app, std::to_string(app.row_clipboard.size()) + " 行を切り取りました");
}

void paste_rows(App& app) {
    if (app.row_clipboard.empty())
        return warn(
            "クリップボードに行データがありません！先に「行をコピー」または「行を切り取り」を実行し"
            "てください。");
    if (app.selected_rows.empty()) return warn("貼り付け先の行を選択してください！");
    write_back_pending_edits(app);
    // A selection from a stale search hit can lie beyond the last row: the rows then go
    // to the end of the table.
    const std::size_t after = *app.selected_rows.rbegin() + 1;
    const std::size_t at = std::min(after, app.rows.size());
    const std::size_t k = app.row_clipboard.size();
    Rows pasted;
    pasted.reserve(k);
    for (const Row& r : app.row_clipboard) pasted.push_back(r.resized(app.header.size()));
    app.rows.insert(app.rows.begin() + static_cast<std::ptrdiff_t>(at),
                    std::make_move_iterator(pasted.begin()), std::make_move_iterator(pasted.end()));
    if (app.clipboard_from_cut) {
        app.row_clipboard.clear();
        app.clipboard_from_cut = false;
    }
    record_row_change(app);
    show_toast(app, std::to_string(k) + " 行を貼り付けました");
}

void delete_rows(App& app) {
    if (app.selected_rows.empty()) return warn("削除する行を選択してください！");
    const std::size_t count = app.selected_rows.size();
    const std::string question = "選択した " + std::to_string(count) + " 行を削除しますか？";
    if (platform::message_box("削除の確認", question, platform::BoxLevel::Info,
                              platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes)
        return;
    // Only now: a No keeps the edits open as they were.
    write_back_pending_edits(app);
    remove_selected(app);
    record_row_change(app);
    show_toast(app, std::to_string(count) + " 行を削除しました");
}

BigBuffer selection_as_text(const App& app) {
    // Sized once and filled in place: a hundred thousand product rows make well over a
    // hundred megabytes, and fresh huge pages are much faster to touch than small ones.
    BigBuffer text(selection_text_size(app) + 1);
    bool first_line = true;
    for (std::size_t i : app.selected_rows) {
        if (!first_line) text.push_back('\n');
        first_line = false;
        if (i >= app.rows.size()) continue;  // a stale index gives an empty line
        const Row& row = app.rows[i];
        bool first_field = true;
        for (std::size_t c : app.column_order) {
            if (!first_field) text.push_back('\t');
            first_field = false;
            text.append(row.cell_or_empty(c));
        }
    }
    return text;
}

void copy_text(App& app) {
    if (app.selected_rows.empty()) return;
    if (!platform::set_clipboard_text(selection_as_text(app).view()))
        clipboard_failed("クリップボードにコピーできませんでした");
}

void paste_text(App& app) {
    if (app.selected_rows.empty()) return;
    const std::size_t r = *app.selected_rows.begin();
    std::optional<std::string> bytes = platform::clipboard_text();
    if (!bytes) return clipboard_failed("クリップボードから貼り付けできませんでした");
    // Whatever the other program put there, the cell holds well-formed text.
    const std::string text = decode_utf8_lossy(*bytes);
    if (r < app.rows.size() && !app.column_order.empty()) {
        const std::size_t c = app.column_order[0];
        Row& row = app.rows[r];
        // A row may be stored shorter than the header; its missing cells still exist.
        if (c < row.size())
            row = row.with_cell(c, text);
        else if (c < app.header.size())
            row = row.resized(app.header.size()).with_cell(c, text);
    }
    note_table_change(app);
    push_undo(app.history, app.header, app.rows);
}

}  // namespace mireldon

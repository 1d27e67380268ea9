#include "app/save.h"

#include <utility>

#include "app/cell_edit.h"
#include "app/document.h"
#include "csv_io/csv_writer.h"
#include "csv_io/file_replace.h"
#include "model/lossy_text.h"

namespace mireldon {

platform::FileDialog add_csv_filter(platform::FileDialog dialog) {
    dialog.filters.push_back({"CSVファイル", {"csv"}});
    return dialog;
}

namespace {

// A warning box, unlike the row commands' information boxes: the table was not saved.
void warn(const char* text) {
    platform::message_box("警告", text, platform::BoxLevel::Warning, platform::BoxButtons::Ok);
}

void fail(const std::string& reason) {
    platform::message_box("エラー", "CSVファイルの保存に失敗しました：" + reason,
                          platform::BoxLevel::Error, platform::BoxButtons::Ok);
}

void write_document(App& app, const std::filesystem::path& target, bool save_as) {
    // The bytes go straight into the file as they are made, so the save needs little memory
    // beyond the table.
    bool dropped = false;
    auto produce = [&](const ByteSink& sink) -> std::optional<std::string> {
        auto written = write_save_csv(app.header, app.rows, *app.encoding, app.utf8_bom, sink);
        if (auto* error = std::get_if<std::string>(&written)) return std::move(*error);
        dropped = std::get<CsvWritten>(written).dropped;
        return std::nullopt;
    };
    if (auto error = write_file_replacing(target, produce)) return fail(*error);

    app.current_path = target;
    update_status_line(app);
    std::string base =
        save_as ? "「" + file_name_text(target) + "」に名前を付けて保存しました" : "保存しました";
    std::string text = base + "（エンコード：" + encoding_label(app.encoding) + "）";
    if (dropped) text += "。注意：エンコードできない一部の文字は自動的に削除されました。";
    show_toast(app, std::move(text));
}

}  // namespace

void save_document(App& app, bool save_as) {
    // Open edits are written back first, whatever happens afterwards.
    write_back_pending_edits(app);

    if (app.header.empty()) return warn("保存するデータがありません！");
    if (!app.encoding)
        return warn("ファイルのエンコードが不明です。CSVを開き直してから保存してください。");

    if (save_as) {
        platform::FileDialog dialog;
        std::string suggested =
            app.current_path ? file_name_text(*app.current_path) : std::string();
        dialog.suggested_name = suggested.empty() ? "export.csv" : suggested;
        std::error_code ec;  // the open file's folder; a relative path counts from here
        if (app.current_path)
            dialog.start_folder = std::filesystem::absolute(*app.current_path, ec).parent_path();
        auto chosen = platform::save_file_dialog(add_csv_filter(std::move(dialog)));
        if (!chosen) return;
        app.held_save_as = std::move(*chosen);
        request_repaint_after(app, 0.0);
        return;
    }
    if (!app.current_path) return;
    write_document(app, *app.current_path, false);
}

void save_held_target(App& app) {
    auto target = std::exchange(app.held_save_as, std::nullopt);
    if (target && app.encoding) write_document(app, *target, true);
}

}  // namespace mireldon

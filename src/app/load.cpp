#include "app/load.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "app/document.h"
#include "csv_io/file_replace.h"
#include "csv_io/load_worker.h"
#include "model/lossy_text.h"
#include "platform/platform.h"

namespace mireldon {

namespace {

// A save stopped while it wrote the file in place may have left it cut or mixed; the
// backup it left holds the bytes from before.
void tell_interrupted_saves(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> backups = interrupted_save_backups(file);
    if (backups.empty()) return;
    std::string text =
        "このファイルの保存が途中で中断されたことがあります。内容が不完全な場合は、"
        "保存前の内容をバックアップから取り戻せます。";
    for (const std::filesystem::path& b : backups)
        text += "\n元の内容のバックアップ：" + display_path(b);
    platform::message_box("保存の中断", text, platform::BoxLevel::Info, platform::BoxButtons::Ok);
}

// How many holds there are. Never destroyed: a detached load thread may still wait on it.
struct Holds {
    std::mutex mutex;
    std::condition_variable let_go;
    int count = 0;
};
Holds& holds() {
    static Holds* h = new Holds;
    return *h;
}

void wait_while_held() {
    Holds& h = holds();
    std::unique_lock lock(h.mutex);
    h.let_go.wait(lock, [&] { return h.count == 0; });
}

}  // namespace

LoadHold::LoadHold() {
    std::lock_guard lock(holds().mutex);
    ++holds().count;
}

void LoadHold::release() {
    if (!std::exchange(held_, false)) return;
    Holds& h = holds();
    {
        std::lock_guard lock(h.mutex);
        --h.count;
    }
    h.let_go.notify_all();
}

void start_load(App& app, std::filesystem::path path) {
    auto [tx, rx] = make_channel<LoadMessage>();
    std::thread([tx = std::move(tx), path = path, report = app.report_thread_failure]() mutable {
        wait_while_held();
        // An unexpected failure ends only this thread; the window goes on.
        try {
            load_worker(std::move(tx), std::move(path));
        } catch (...) {
            if (!report) throw;
            report(std::current_exception());
        }
    }).detach();
    app.loading.emplace(LoadingState{std::move(rx), 0.0f, std::move(path)});
}

void show_held_load_failure(App& app, int frame_count) {
    if (!app.held_load_failure) return;
    // The window's first frames lay it out (auto-sized bands learn their size in the
    // first): the box waits until a laid-out frame is on the screen.
    constexpr int layout_frames = 2;
    if (frame_count <= layout_frames) return request_repaint_after(app, 0.0);
    LoadFailure failure = *std::exchange(app.held_load_failure, std::nullopt);
    platform::message_box("読み込みに失敗しました", failure.text, platform::BoxLevel::Error,
                          platform::BoxButtons::Ok);
    // A killed save may be why the file no longer reads: its backup is the way back.
    tell_interrupted_saves(failure.path);
}

void poll_load(App& app) {
    if (!app.loading) return;
    // While a load runs, the window looks for its messages this often.
    constexpr double load_poll_seconds = 0.050;
    request_repaint_after(app, load_poll_seconds);
    std::unique_ptr<LoadResult> done;
    for (;;) {
        std::optional<LoadMessage> msg;
        const RecvStatus status = app.loading->rx.try_recv(msg);
        if (status == RecvStatus::Disconnected) {
            // The worker ended without its result (the crash box has told the user):
            // back to the view shown before the load.
            app.loading.reset();
            return;
        }
        if (status != RecvStatus::Message) break;
        if (msg->kind == LoadMessage::Kind::Progress) {
            app.loading->progress = msg->progress;
            continue;
        }
        done = std::move(msg->done);
        break;
    }
    if (!done) return;
    std::filesystem::path path = std::move(app.loading->path);
    app.loading.reset();
    if (auto* error = std::get_if<std::string>(done.get())) {
        app.held_load_failure = LoadFailure{std::move(path), std::move(*error)};
        request_repaint_after(app, 0.0);
        return;
    }
    auto& doc = std::get<LoadedDocument>(*done);
    std::size_t count = doc.rows.size();
    apply_loaded_document(app, std::move(doc));
    show_toast(app, std::to_string(count) + " 行を読み込みました");
    tell_interrupted_saves(*app.current_path);
}

}  // namespace mireldon

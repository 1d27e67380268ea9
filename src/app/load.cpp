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

// A count that threads can wait to see at zero. Never destroyed: a detached load thread
// may still use one at exit.
struct Count {
    std::mutex mutex;
    std::condition_variable at_zero;
    int count = 0;

    void add() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void remove() {
        {
            std::lock_guard lock(mutex);
            --count;
        }
        at_zero.notify_all();
    }
};

// How many holds there are.
Count& holds() {
    static Count* c = new Count;
    return *c;
}

// How many load threads have not yet ended.
Count& running_loads() {
    static Count* c = new Count;
    return *c;
}

void wait_while_held() {
    Count& h = holds();
    std::unique_lock lock(h.mutex);
    h.at_zero.wait(lock, [&] { return h.count == 0; });
}

// Counts a load thread out when its body ends, after everything the body owned is gone.
struct LoadThreadEnd {
    ~LoadThreadEnd() { running_loads().remove(); }
};

}  // namespace

LoadHold::LoadHold() { holds().add(); }

void LoadHold::release() {
    if (std::exchange(held_, false)) holds().remove();
}

void start_load(App& app, std::filesystem::path path) {
    auto [tx, rx] = make_channel<LoadMessage>();
    running_loads().add();
    try {
        std::thread([tx = std::move(tx), path = path,
                     report = app.report_thread_failure]() mutable {
            const LoadThreadEnd end;
            wait_while_held();
            // An unexpected failure ends only this thread; the window goes on.
            try {
                // Taken out of the closure, so that they are gone before the count drops.
                load_worker(std::move(tx), std::move(path));
            } catch (...) {
                if (!report) throw;
                report(std::current_exception());
            }
        }).detach();
    } catch (...) {
        running_loads().remove();
        throw;
    }
    app.loading.emplace(LoadingState{std::move(rx), 0.0f, std::move(path)});
}

bool wait_for_load_threads(std::chrono::milliseconds limit) {
    Count& r = running_loads();
    std::unique_lock lock(r.mutex);
    return r.at_zero.wait_for(lock, limit, [&] { return r.count == 0; });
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

/*
 * Loads a document for the benchmarks the way the interface does, by running the load worker on
 * its own thread and polling its channel until the result arrives. It also resets the process's
 * peak memory figure through /proc, so a later reading of the peak covers only what follows.
 */
#include "bench_document.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "csv_io/load_worker.h"

namespace mireldon {

LoadResult load_document(const std::filesystem::path& path, const LoadOptions& options) {
    auto [tx, rx] = make_channel<LoadMessage>();
    std::thread worker(load_worker_with, std::move(tx), path, options);
    std::unique_ptr<LoadResult> result;
    // Polls without blocking: any message other than Done is skipped, Done ends the loop with its
    // payload, a disconnect ends it with no payload, and an empty channel waits 0.5 ms before the
    // next poll.
    for (;;) {
        std::optional<LoadMessage> msg;
        RecvStatus status = rx.try_recv(msg);
        if (status == RecvStatus::Message) {
            if (msg->kind == LoadMessage::Kind::Done) {
                result = std::move(msg->done);
                break;
            }
            continue;
        }
        if (status == RecvStatus::Disconnected) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Joined on every path, since destroying a joinable std::thread calls std::terminate.
    worker.join();
    // A worker that disconnects before sending Done leaves `result` empty, which becomes the error
    // text.
    if (!result) return std::string("the worker ended without a result");
    return std::move(*result);
}

std::optional<LoadedDocument> load_or_report(const std::filesystem::path& path) {
    LoadResult loaded = load_document(path);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::printf("load failed: %s\n", error->c_str());
        return std::nullopt;
    }
    return std::move(std::get<LoadedDocument>(loaded));
}

bool reset_peak_memory() {
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace mireldon

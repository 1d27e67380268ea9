// Splitting a load's heavy steps over the machine's cores: how many threads and
// how large a piece of work each task takes.
#pragma once
#include <cstddef>
#include <functional>

namespace mireldon {

struct Parallelism {
    unsigned threads = 1;   // 1: everything on the calling thread
    std::size_t chunk = 0;  // bytes per task; 0: each step chooses
};

// std::thread::hardware_concurrency, at least 1.
unsigned machine_threads();

// Runs task(0, w) .. task(count - 1, w) on up to `threads` threads, the calling
// one among them, each task once; tasks are taken in order. `w` is the number of
// the thread (0 to threads - 1) that runs the task, so tasks can share per-thread
// state. The first exception a task throws is rethrown here after every thread
// has ended.
void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t, unsigned)>& task);

// The chunk size of a step: the injected one, else `fallback`.
inline std::size_t chunk_or(const Parallelism& p, std::size_t fallback) {
    return p.chunk > 0 ? p.chunk : fallback;
}

}  // namespace mireldon

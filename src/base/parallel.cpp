/*
 * Runs indexed tasks on a short-lived thread pool: workers share one atomic counter, each claiming
 * the next index, and the first exception is kept under a mutex and rethrown after every thread
 * joins.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mireldon {

unsigned machine_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

void parallel_for(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t, unsigned)>& task) {
    if (count == 0) return;
    // A thread count of zero counts as one, and there are never more threads than tasks: 3 tasks
    // on 8 threads start 3.
    const std::size_t n = std::min<std::size_t>(std::max(1u, threads), count);
    if (n == 1) {
        for (std::size_t i = 0; i < count; ++i) task(i, 0);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    auto run = [&](unsigned worker) {
        try {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                task(i, worker);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            // Setting the counter to count ends every worker's loop at its next fetch, so no new
            // task starts after a failure.
            next.store(count, std::memory_order_relaxed);  // the others stop soon
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(n - 1);
    try {
        for (std::size_t i = 1; i < n; ++i) pool.emplace_back(run, static_cast<unsigned>(i));
    } catch (...) {
        // Fewer threads than asked: the ones started and this one do the work.
    }
    run(0);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace mireldon

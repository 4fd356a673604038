#pragma once
// Threads that run the guarded server's requests. A request whose body is
// still arriving blocks its thread until the body is there or its deadline
// passes, so a fixed pool lets a few dozen half-sent bodies hold every thread
// while ready requests wait. This pool starts a thread whenever every thread
// is busy, up to a bound well above one client's connection cap, and lets
// threads beyond the few it keeps end once they find nothing to do.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace lb {

class WorkerPool {
public:
    // keep: threads that stay waiting when there is no work; most: the bound.
    WorkerPool(std::size_t keep, std::size_t most);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void enqueue(std::function<void()> job);
    // Runs what is queued, then waits for every thread to end.
    void shutdown();

    std::size_t threads() const;

private:
    void work();

    const std::size_t keep_, most_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0, idle_ = 0;
    bool stopping_ = false;
};

}  // namespace lb

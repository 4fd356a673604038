#include "worker_pool.h"

#include <thread>

namespace lb {

WorkerPool::WorkerPool(std::size_t keep, std::size_t most) : keep_(keep), most_(most < 1 ? 1 : most) { }

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job)
{
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    jobs_.push_back(std::move(job));
    // A new thread only when the waiting ones cannot take every queued job.
    if (jobs_.size() > idle_ && threads_ < most_) {
        ++threads_;
        std::thread([this] { work(); }).detach();
    } else {
        wake_.notify_one();
    }
}

void WorkerPool::shutdown()
{
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return threads_ == 0; });
}

std::size_t WorkerPool::threads() const
{
    std::lock_guard lock(mutex_);
    return threads_;
}

void WorkerPool::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            // Past the threads kept for the next burst, an idle thread ends.
            if (stopping_ || idle_ >= keep_)
                break;
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the pool may end
        lock.lock();
    }
    --threads_;
    // Notified under the lock: the pool may be destroyed as soon as it is released.
    ended_.notify_all();
}

}  // namespace lb

#include "access_log.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace lb {
namespace {

constexpr std::size_t kBatchMost = 16 * 1024;  // past this a batch goes out at once
constexpr auto kWaitMost = std::chrono::milliseconds(100);

}  // namespace

AccessLog::AccessLog(int fd) : fd_(fd)
{
    flusher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Asleep while there is nothing to write; woken by the first line.
            waiting_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
            waiting_.wait_for(lock, kWaitMost, [this] { return stopping_; });
            writeOut(lock);
        }
    });
}

AccessLog::~AccessLog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    waiting_.notify_one();
    flusher_.join();
    flush();
}

void AccessLog::add(std::string_view line, bool urgent)
{
    std::unique_lock lock(mutex_);
    bool wasEmpty = lines_.empty();
    lines_.append(line);
    if (urgent || lines_.size() >= kBatchMost) {
        writeOut(lock);
        return;
    }
    if (wasEmpty) {
        lock.unlock();
        waiting_.notify_one();
    }
}

void AccessLog::flush()
{
    std::unique_lock lock(mutex_);
    writeOut(lock);
}

void AccessLog::writeOut(std::unique_lock<std::mutex> &lock)
{
    if (lines_.empty())
        return;
    std::string batch;
    batch.swap(lines_);
    // Batches are taken in order under mutex_ and written in that order
    // under writing_, which is taken before mutex_ is let go.
    std::unique_lock write(writing_);
    lock.unlock();
    for (std::size_t done = 0; done < batch.size();) {
        ssize_t n = ::write(fd_, batch.data() + done, batch.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // nowhere to log to: the lines are dropped, the server goes on
        done += static_cast<std::size_t>(n);
    }
    write.unlock();
    lock.lock();
}

}  // namespace lb

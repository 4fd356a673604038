#pragma once
// The access log (a line a request, on standard error) written in batches: a
// write of its own for every line would be one more system call on every
// request's path, and under systemd one more message for the journal to take.
// Lines wait at most a tenth of a second, and a line said to be urgent (an
// error) goes out at once with those before it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lb {

class AccessLog {
public:
    explicit AccessLog(int fd);
    ~AccessLog();  // writes what is left
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    void add(std::string_view line, bool urgent = false);
    void flush();

private:
    void writeOut(std::unique_lock<std::mutex> &lock);

    const int fd_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::string lines_;
    bool stopping_ = false;
    std::mutex writing_;  // keeps batches in order when two threads write out
    std::thread flusher_;
};

}  // namespace lb

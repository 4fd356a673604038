#include "guarded_server.h"

#include "http_util.h"
#include "request_head.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace lb {

using Clock = std::chrono::steady_clock;

// Both ends of a connection, as the library asks for them on every request.
struct Ends {
    std::string remoteIp, localIp;
    int remotePort = -1, localPort = -1;
};

struct GuardedHttpServer::Connection {
    int fd = -1;
    std::string client;  // the remote address
    Ends ends;
    std::string buf;  // received and not yet handed to the library
    // Head: waiting for a request head; Body: for the rest of a body the guard
    // reads itself; Drain: answered, dropping what the client still sends.
    enum class State { Head, Body, Drain } state = State::Head;
    bool started = false;  // a byte of the next request has arrived
    RequestHead head;  // the current request's, once its head is complete
    std::size_t headLen = 0;
    std::uint64_t reserved = 0;  // body bytes counted against the guard's budget
    Clock::time_point deadline;
    Clock::time_point parkedAt;  // since when it waits here (for the choice of whom to close at the budget)
    std::size_t served = 0;
};

namespace {

// Accepted sockets are handed to the guard at once, on the listening thread.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { }
};

// The query the guard took out of the request line this thread is serving,
// put back by the pre-routing handler (the library calls it on this thread).
thread_local const std::string *longQuery = nullptr;

// poll() until a deadline, to the nanosecond: poll()'s whole milliseconds
// would round the last one down to 0 and spin through it (the worker's short
// wait for a kept-alive connection's next request is all last millisecond).
int pollUntil(pollfd *fds, nfds_t count, Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    left = std::clamp<long long>(left, 0, 60'000'000'000LL);
    timespec timeout {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    return ::ppoll(fds, count, &timeout, nullptr);
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        int n = pollUntil(&p, 1, deadline);
        if (n > 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 && Clock::now() < deadline)
            continue;
        return false;
    }
}

// The address of either end of a socket (getpeername or getsockname).
void addressOf(int (*get)(int, sockaddr *, socklen_t *), int fd, std::string &ip, int &port)
{
    sockaddr_storage a {};
    socklen_t len = sizeof a;
    char text[INET6_ADDRSTRLEN] = {};
    port = -1;
    if (get(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
        if (a.ss_family == AF_INET) {
            auto *in = reinterpret_cast<sockaddr_in *>(&a);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (a.ss_family == AF_INET6) {
            auto *in = reinterpret_cast<sockaddr_in6 *>(&a);
            ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
    }
    ip = text;
}

// A short answer straight from the guard, for requests no handler should see.
void sendRaw(int fd, int status, const char *reason, const std::string &message)
{
    std::string body = R"({"message":")" + message + "\"}";
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason
        + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The library's view of one request on a guarded connection: bytes already
// received come first, then the socket under the body's deadline and budget.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(GuardedHttpServer &server, int fd, const Ends &ends, std::string &buf, std::size_t headLen,
                  std::uint64_t bodyBudget, const GuardLimits &limits)
        : server_(server),
          fd_(fd),
          ends_(ends),
          buf_(buf),
          headLen_(headLen),
          budget_(bodyBudget),
          limits_(limits),
          bodyStart_(Clock::now()),
          lastByte_(bodyStart_)
    {
    }
    ~GuardedStream() override
    {
        if (wait_.wake >= 0)
            ::close(wait_.wake);
    }

    bool is_readable() const override
    {
        auto *self = const_cast<GuardedStream *>(this);
        return pos_ < buf_.size() || (self->flush() && self->waitForBody());
    }
    bool is_writable() const override
    {
        return gaveUp_ || waitFor(fd_, POLLOUT, Clock::now() + std::chrono::milliseconds(limits_.writeTimeoutMs));
    }

    // The body did not come in time (or its wait was given to a newer one):
    // 408 is answered here and whatever the handler answers after it dropped.
    bool gaveUp() const { return gaveUp_; }

    ssize_t read(char *ptr, size_t size) override
    {
        std::uint64_t allowed = headLen_ + budget_ - consumed_;
        if (allowed == 0)
            return -1;  // past what this route may receive
        size = static_cast<size_t>(std::min<std::uint64_t>(size, allowed));
        if (pos_ >= buf_.size()) {
            if (!flush())  // what was written so far (a "100 Continue") goes before the wait
                return -1;
            buf_.clear();
            pos_ = 0;
            char chunk[64 * 1024];
            for (;;) {
                ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
                if (n > 0) {
                    buf_.assign(chunk, static_cast<std::size_t>(n));
                    lastByte_ = Clock::now();
                    break;
                }
                if (n == 0)
                    return 0;
                if (errno == EINTR)
                    continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitForBody())
                    return -1;
            }
        }
        std::size_t n = std::min(size, buf_.size() - pos_);
        std::memcpy(ptr, buf_.data() + pos_, n);
        pos_ += n;
        consumed_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (gaveUp_)
            return static_cast<ssize_t>(size);  // the 408 went out instead
        // The library writes an answer's head and its body apart: a small
        // write waits for the next one (or the end of the request) and goes
        // out with it, one send and one wake-up of the client instead of two.
        if (held_.size() + size <= kHoldMost) {
            held_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!sendAll(held_.data(), held_.size(), ptr, size))
            return -1;
        held_.clear();
        return static_cast<ssize_t>(size);
    }

    // Sends what write() holds back; false when the client is gone.
    bool flush()
    {
        if (held_.empty() || gaveUp_)
            return true;
        bool sent = sendAll(held_.data(), held_.size(), nullptr, 0);
        held_.clear();
        return sent;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = ends_.remoteIp;
        port = ends_.remotePort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = ends_.localIp;
        port = ends_.localPort;
    }
    socket_t socket() const override { return fd_; }

    std::uint64_t bodyRead() const { return consumed_ > headLen_ ? consumed_ - headLen_ : 0; }
    std::string leftover() const { return buf_.substr(std::min(pos_, buf_.size())); }

private:
    static constexpr std::size_t kHoldMost = 16 * 1024;

    // Sends a and then b (either may be empty) with as few calls as the socket allows.
    bool sendAll(const char *a, std::size_t aSize, const char *b, std::size_t bSize)
    {
        iovec parts[2] = {{const_cast<char *>(a), aSize}, {const_cast<char *>(b), bSize}};
        int first = 0;
        for (;;) {
            while (first < 2 && parts[first].iov_len == 0)
                ++first;
            if (first == 2)
                return true;
            msghdr m {};
            m.msg_iov = parts + first;
            m.msg_iovlen = static_cast<std::size_t>(2 - first);
            ssize_t n = ::sendmsg(fd_, &m, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK)
                    && waitFor(fd_, POLLOUT, Clock::now() + std::chrono::milliseconds(limits_.writeTimeoutMs)))
                    continue;
                return false;
            }
            auto sent = static_cast<std::size_t>(n);
            for (; first < 2 && sent >= parts[first].iov_len; ++first)
                sent -= parts[first].iov_len;
            if (first < 2) {
                parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + sent;
                parts[first].iov_len -= sent;
            }
        }
    }

    // A body may take the grace period plus the time its bytes need at the
    // minimum rate: slow senders are cut off, large honest uploads are not.
    Clock::time_point deadline() const
    {
        auto earned = std::chrono::milliseconds(bodyRead() * 1000 / limits_.bodyMinRate);
        return bodyStart_ + std::chrono::milliseconds(limits_.bodyGraceMs) + earned;
    }

    // Waits for body bytes as one of the server's bounded body waits; false
    // (with the 408 sent) past the deadline or when the wait was evicted.
    bool waitForBody()
    {
        if (gaveUp_)
            return false;
        if (wait_.wake < 0)
            wait_.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wait_.lastByte = lastByte_;
        server_.startBodyWait(wait_);
        bool readable = false;
        auto until = deadline();
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {wait_.wake, POLLIN, 0}};
            int n = pollUntil(p, wait_.wake >= 0 ? 2 : 1, until);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0 && (p[1].revents & POLLIN))
                break;  // evicted
            if (n > 0) {
                readable = true;
                break;
            }
            if (Clock::now() >= until)
                break;
        }
        server_.endBodyWait(wait_);
        if (readable && !wait_.evicted)
            return true;
        gaveUp_ = true;
        sendRaw(fd_, 408, "Request Timeout", "The request body took too long");
        return false;
    }

    GuardedHttpServer &server_;
    int fd_;
    const Ends &ends_;
    std::string &buf_;
    std::string held_;  // written, not yet sent
    std::size_t pos_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t headLen_;
    std::uint64_t budget_;
    const GuardLimits &limits_;
    Clock::time_point bodyStart_;
    Clock::time_point lastByte_;
    GuardedHttpServer::BodyWait wait_;
    bool gaveUp_ = false;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer(GuardLimits limits, BodyLimit bodyLimit)
    : limits_(limits), bodyLimit_(std::move(bodyLimit))
{
    new_task_queue = [] { return new InlineQueue; };
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot set up the connection poller");
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.fd = wake_[0];
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_[0], &ev);
    httplib::Server::set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The request object is the library's own, handed on as const.
        auto &whole = const_cast<httplib::Request &>(req);
        if (longQuery && !longQuery->empty())
            whole.target += "?" + *longQuery;
        // The library cuts a value at its last "=" and drops repeated pairs;
        // the query is read again as the hosted service reads it.
        whole.params.clear();
        if (auto question = whole.target.find('?'); question != std::string::npos)
            parseQuery(std::string_view(whole.target).substr(question + 1), whole.params);
        return preRouting_ ? preRouting_(req, res) : HandlerResponse::Unhandled;
    });
    budget_ = limits_.connectionBudget;
    if (budget_ == 0) {
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 65536 : files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
        // Two descriptors a connection (its socket and an object file being
        // read or written), and room for the database's, the poller's and the
        // workers' own.
        std::uint64_t usable = files.rlim_cur > 256 ? (files.rlim_cur - 256) / 2 : 16;
        budget_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(usable, 16, 4096));
    }
    workers_ = std::make_unique<WorkerPool>(limits_.keepWorkers, std::min(limits_.mostWorkers, budget_));
    poller_ = std::thread([this] { pollLoop(); });
}

void GuardedHttpServer::startBodyWait(BodyWait &w)
{
    std::lock_guard lock(waitsMutex_);
    w.evicted = false;
    if (waits_.size() >= limits_.bodyWaitersMost) {
        // The wait whose last byte came longest ago gives way: a body that
        // keeps arriving, however large, is never the one.
        auto stalest = std::min_element(waits_.begin(), waits_.end(),
                                        [](const BodyWait *a, const BodyWait *b) { return a->lastByte < b->lastByte; });
        BodyWait *victim = *stalest;
        waits_.erase(stalest);
        victim->evicted = true;
        std::uint64_t one = 1;
        (void)!::write(victim->wake, &one, sizeof one);
    }
    waits_.push_back(&w);
}

void GuardedHttpServer::endBodyWait(BodyWait &w)
{
    std::lock_guard lock(waitsMutex_);
    auto it = std::find(waits_.begin(), waits_.end(), &w);
    if (it != waits_.end())
        waits_.erase(it);
    if (w.evicted && w.wake >= 0) {
        std::uint64_t drained = 0;
        (void)!::read(w.wake, &drained, sizeof drained);
    }
}

void GuardedHttpServer::wakePoller()
{
    (void)!::write(wake_[1], "x", 1);
}

GuardedHttpServer::~GuardedHttpServer()
{
    closeConnections();
    ::close(epoll_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void GuardedHttpServer::widenBacklog()
{
    ::listen(svr_sock_, SOMAXCONN);
}

void GuardedHttpServer::closeConnections()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    wakePoller();
    poller_.join();
    std::map<int, std::shared_ptr<Connection>> parked;
    {
        std::lock_guard lock(mutex_);
        parked.swap(parked_);
    }
    for (auto &[fd, c] : parked)
        release(*c);
    workers_->shutdown();  // requests in progress finish; their connections then close
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    auto c = std::make_shared<Connection>();
    c->fd = sock;
    addressOf(::getpeername, sock, c->ends.remoteIp, c->ends.remotePort);
    addressOf(::getsockname, sock, c->ends.localIp, c->ends.localPort);
    c->client = c->ends.remoteIp;
    {
        std::lock_guard lock(mutex_);
        // At the budget the poller closes a parked connection to make room;
        // only when every connection is being served is a new one refused.
        bool full = open_ + evictionsWanted_ >= budget_;
        if (stopping_ || (full && parked_.size() <= evictionsWanted_)) {
            sendRaw(sock, 503, "Service Unavailable", "Too many connections");
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return false;
        }
        if (full) {
            ++evictionsWanted_;
            wakePoller();
        }
        ++open_;
        ++perClient_[c->client];
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    park(std::move(c));
    return true;
}

void GuardedHttpServer::unreserve(Connection &c)
{
    if (c.reserved == 0)  // set by the poller before it handed the connection over
        return;
    std::lock_guard lock(mutex_);
    bufferedBytes_ -= c.reserved;
    c.reserved = 0;
}

void GuardedHttpServer::closeLate(Connection &c)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    if (c.state == Connection::State::Head && c.started)
        sendRaw(c.fd, 408, "Request Timeout", "The request head took too long");
    else if (c.state == Connection::State::Body)
        sendRaw(c.fd, 408, "Request Timeout", "The request body took too long");
    release(c);
}

void GuardedHttpServer::release(Connection &c)
{
    if (c.fd < 0)
        return;
    ::close(c.fd);
    c.fd = -1;
    std::lock_guard lock(mutex_);
    bufferedBytes_ -= c.reserved;
    c.reserved = 0;
    --open_;
    auto it = perClient_.find(c.client);
    if (it != perClient_.end() && --it->second == 0)
        perClient_.erase(it);
}

void GuardedHttpServer::evictForNewcomers()
{
    std::vector<std::shared_ptr<Connection>> victims;
    {
        std::lock_guard lock(mutex_);
        for (; evictionsWanted_ > 0 && !parked_.empty(); --evictionsWanted_) {
            // Of the address holding the most connections, when there are
            // several; the one that has waited longest, answered ones first,
            // then idle ones, then those still sending a head or a body.
            const std::string *hog = nullptr;
            std::size_t most = 0;
            for (const auto &[address, count] : perClient_)
                if (count > most) {
                    most = count;
                    hog = &address;
                }
            auto rank = [](const Connection &c) {
                if (c.state == Connection::State::Drain)
                    return 0;
                if (c.state == Connection::State::Head)
                    return c.started ? 2 : 1;
                return 3;
            };
            auto pick = [&](bool ofHog) {
                std::map<int, std::shared_ptr<Connection>>::iterator best = parked_.end();
                for (auto it = parked_.begin(); it != parked_.end(); ++it) {
                    if (ofHog && hog && it->second->client != *hog)
                        continue;
                    if (best == parked_.end()
                        || std::make_pair(rank(*it->second), it->second->parkedAt)
                            < std::make_pair(rank(*best->second), best->second->parkedAt))
                        best = it;
                }
                return best;
            };
            auto victim = pick(perClient_.size() > 1);
            if (victim == parked_.end())
                victim = pick(false);
            victims.push_back(victim->second);
            parked_.erase(victim);
        }
        evictionsWanted_ = 0;  // nothing parked is left to close: the budget is over until connections end
    }
    for (auto &c : victims) {
        closeLate(*c);
    }
}

void GuardedHttpServer::park(std::shared_ptr<Connection> c)
{
    // A pipelined request may already be here, whole or in part.
    if (c->state == Connection::State::Head && c->buf.find("\r\n\r\n") != std::string::npos
        && prepare(*c) == Next::Serve) {
        workers_->enqueue([this, c] { serve(c); });
        return;
    }
    auto now = Clock::now();
    if (c->state == Connection::State::Drain)
        c->deadline = now + std::chrono::seconds(2);
    else if (c->state == Connection::State::Body)
        ;  // prepare() set the body's deadline
    else if (c->buf.empty())
        c->deadline = now + std::chrono::milliseconds(limits_.idleMs);
    else {
        c->started = true;
        c->deadline = now + std::chrono::milliseconds(limits_.headDeadlineMs);
    }
    c->parkedAt = now;
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        release(*c);
        return;
    }
    int fd = c->fd;
    parked_[fd] = std::move(c);
    epoll_event ev {};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
}

void GuardedHttpServer::pollLoop()
{
    epoll_event events[64];
    for (;;) {
        int n = ::epoll_wait(epoll_, events, 64, 200);
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == wake_[0]) {
                char drained[64];
                while (::read(wake_[0], drained, sizeof drained) > 0) { }
                continue;
            }
            std::shared_ptr<Connection> c;
            {
                std::lock_guard lock(mutex_);
                auto it = parked_.find(fd);
                if (it == parked_.end())
                    continue;
                c = it->second;
            }
            bool closed = false, tooLarge = false;
            char chunk[16 * 1024];
            // A bounded share per wake-up: a client that keeps sending cannot hold this thread.
            for (int reads = 0; reads < 16; ++reads) {
                ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got > 0) {
                    if (c->state == Connection::State::Drain)
                        continue;
                    if (!c->started) {
                        c->started = true;
                        c->deadline = Clock::now() + std::chrono::milliseconds(limits_.headDeadlineMs);
                    }
                    c->buf.append(chunk, static_cast<std::size_t>(got));
                    if (c->state == Connection::State::Head && c->buf.size() > limits_.maxHeadBytes
                        && c->buf.find("\r\n\r\n") == std::string::npos) {
                        tooLarge = true;
                        break;
                    }
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            if (tooLarge) {
                if (c->buf.find("\r\n") == std::string::npos)
                    refuse(*c, 414, "URI Too Long", "The request line is too long");
                else
                    refuse(*c, 431, "Request Header Fields Too Large", "The request head is too large");
                continue;
            }
            // A whole request is served even when the client has already
            // closed its side: the answer can still reach it.
            bool ready = false;
            if (c->state == Connection::State::Head && c->buf.find("\r\n\r\n") != std::string::npos)
                ready = prepare(*c) == Next::Serve;
            else if (c->state == Connection::State::Body)
                ready = c->buf.size() >= c->headLen + c->head.contentLength;
            if (!closed && !ready)
                continue;
            {
                std::lock_guard lock(mutex_);
                parked_.erase(fd);
            }
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            if (ready) {
                workers_->enqueue([this, c] { serve(c); });
                continue;
            }
            release(*c);
        }
        evictForNewcomers();
        // Connections past their deadline: silent, slow with their head, or done draining.
        auto now = Clock::now();
        std::vector<std::shared_ptr<Connection>> expired;
        {
            std::lock_guard lock(mutex_);
            for (auto it = parked_.begin(); it != parked_.end();) {
                if (it->second->deadline <= now) {
                    expired.push_back(it->second);
                    it = parked_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto &c : expired) {
            closeLate(*c);
        }
    }
}

void GuardedHttpServer::refuse(Connection &c, int status, const char *reason, const char *message)
{
    sendRaw(c.fd, status, reason, message);
    // Read and drop the rest for a moment: closing with unread bytes would
    // reset the connection and lose the answer on its way.
    ::shutdown(c.fd, SHUT_WR);
    c.buf.clear();
    c.state = Connection::State::Drain;
    c.deadline = Clock::now() + std::chrono::seconds(2);
}

GuardedHttpServer::Next GuardedHttpServer::prepare(Connection &c)
{
    std::size_t headLen = c.buf.find("\r\n\r\n") + 4;
    std::string head = c.buf.substr(0, headLen);
    c.head = inspectHead(head);
    const RequestHead &h = c.head;
    if (h.bad || h.uriTooLong) {
        if (h.bad)
            refuse(c, 400, "Bad Request", "Malformed request head");
        else
            refuse(c, 414, "URI Too Long", "The request path is too long");
        return Next::Wait;
    }
    c.buf.replace(0, headLen, head);
    c.headLen = head.size();
    // A small body of known length is read here, by this one thread, so a
    // client that never sends all of it holds no worker. Larger bodies
    // (uploads), chunked ones and those whose client waits for "100 Continue"
    // are read by the handler, which checks the request before its body.
    std::uint64_t limit = bodyLimit_(h.method, h.path);
    bool readHere = !h.chunked && !h.expectsContinue && h.contentLength > 0 && h.contentLength <= limit
        && limit <= limits_.guardBodyBytes;
    if (!readHere || c.buf.size() >= c.headLen + h.contentLength)
        return Next::Serve;
    {
        // Bodies held here share one budget, so many connections cannot make
        // the server hold their bodies' full size at once; past it, workers read them.
        std::lock_guard lock(mutex_);
        if (bufferedBytes_ + h.contentLength > limits_.guardBodyBudget)
            return Next::Serve;
        bufferedBytes_ += h.contentLength;
        c.reserved = h.contentLength;
    }
    c.state = Connection::State::Body;
    c.deadline = Clock::now() + std::chrono::milliseconds(limits_.bodyGraceMs)
        + std::chrono::milliseconds(h.contentLength * 1000 / limits_.bodyMinRate);
    return Next::Wait;
}

bool GuardedHttpServer::nextRequestSoon(Connection &c)
{
    // A client reading a list or a board sends its next request right after
    // the answer: waiting for it here a moment spares the hand-over to the
    // poller and back to a worker (two wake-ups and the epoll bookkeeping).
    auto until = Clock::now() + std::chrono::milliseconds(limits_.lingerMs);
    for (;;) {
        if (c.buf.find("\r\n\r\n") != std::string::npos)
            return prepare(c) == Next::Serve;
        if (c.buf.size() > limits_.maxHeadBytes)
            return false;  // the poller refuses it
        char chunk[16 * 1024];
        ssize_t got = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            c.buf.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;  // the poller sees the end too
        if (!waitFor(c.fd, POLLIN, until))
            return false;
    }
}

void GuardedHttpServer::serve(std::shared_ptr<Connection> c)
{
    for (;;) {
        if (!serveOne(c))
            return;
    }
}

bool GuardedHttpServer::serveOne(std::shared_ptr<Connection> &c)
{
    const RequestHead h = c->head;
    std::size_t headLen = c->headLen;
    c->state = Connection::State::Head;
    std::uint64_t limit = bodyLimit_(h.method, h.path);
    // A chunked body is counted with its framing, so it gets a little room over the limit.
    std::uint64_t budget = h.chunked ? limit + limit / 8 + 64 * 1024 : h.contentLength;

    bool closeAfter = ++c->served >= limits_.requestsPerConnection;
    bool closed = false, ok = false;
    GuardedStream stream(*this, c->fd, c->ends, c->buf, headLen, budget, limits_);
    longQuery = &h.longQuery;
    try {
        ok = process_request(stream, closeAfter, closed, nullptr);
    } catch (...) {
        ok = false;
    }
    // An answer written whole (even a refusal before a close) is on its way.
    ok = stream.flush() && ok;
    longQuery = nullptr;
    unreserve(*c);
    // Unless the whole body was read, the bytes that follow are not a request.
    bool bodyDone = !h.chunked && stream.bodyRead() == h.contentLength;
    c->buf = stream.leftover();
    c->started = false;
    if (ok && !closed && !closeAfter && bodyDone) {
        if (nextRequestSoon(*c))
            return true;
        park(std::move(c));
        return false;
    }
    if ((ok || stream.gaveUp()) && !bodyDone) {
        // The answer is out; read and drop what the client is still sending for
        // a moment, so closing does not reset the connection before it reads it.
        ::shutdown(c->fd, SHUT_WR);
        c->buf.clear();
        c->state = Connection::State::Drain;
        park(std::move(c));
        return false;
    }
    release(*c);
    return false;
}

}  // namespace lb

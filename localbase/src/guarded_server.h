#pragma once
// The HTTP library serves each connection on a worker thread that blocks on
// the socket, so a client that sends its headers slowly, or keeps a connection
// open and silent, holds a worker for as long as it likes. This server keeps
// every connection out of the workers until a whole request head has arrived
// (within a deadline, and within a size), keeps all connections within one
// budget, gives bodies a deadline that grows with the bytes received, and
// parks kept-alive connections again between requests. Small bodies (JSON
// writes, sign-ins) are read before a worker is taken; a request whose body
// the handler reads (uploads, chunked bodies) holds its worker while the body
// arrives, so workers are started as requests need them (up to mostWorkers)
// rather than drawn from a fixed pool, and only so many of them may wait for
// body bytes at once.
//
// Every local client shares the address 127.0.0.1, so a cap per address
// would let one of them lock out the rest. At the budget a new connection
// is taken anyway and a parked one is closed in its place: the longest idle,
// of the address holding the most connections when there are several.
#include "worker_pool.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lb {

struct GuardLimits {
    std::size_t keepWorkers = 16;  // waiting for the next burst when there is no work
    std::size_t mostWorkers = 1024;  // twice one address's connections: one client cannot take them all
    int headDeadlineMs = 10'000;  // from the first byte of a request to the end of its head
    int idleMs = 5'000;  // a kept-alive or fresh connection with nothing to say
    int bodyGraceMs = 10'000;  // a body's deadline: this, plus the time its bytes
    std::uint64_t bodyMinRate = 1 << 20;  // ...take at this many bytes a second
    std::uint64_t guardBodyBytes = 1 << 20;  // bodies of routes that take at most this are read before a worker
    std::uint64_t guardBodyBudget = 64 << 20;  // ...while all such bodies being read stay under this
    int writeTimeoutMs = 60'000;
    std::size_t maxHeadBytes = 64 * 1024;
    // All connections at once; 0: from the open-file limit (raised to its
    // hard limit), two descriptors a connection (its socket, an object file)
    // and room for the rest, at most 4096.
    std::size_t connectionBudget = 0;
    // Workers waiting for body bytes at once; past it the one whose last byte
    // came longest ago is answered 408.
    std::size_t bodyWaitersMost = 64;
    std::size_t requestsPerConnection = 100;
    int lingerMs = 2;  // a worker waits this long for a kept-alive connection's next request
};

class GuardedHttpServer : public httplib::Server {
public:
    // The most body bytes a request of this method and path may carry; chunked
    // bodies are cut off a little past it.
    using BodyLimit = std::function<std::uint64_t(std::string_view method, std::string_view path)>;

    GuardedHttpServer(GuardLimits limits, BodyLimit bodyLimit);
    ~GuardedHttpServer() override;

    // The library listens with a backlog of 5: a burst of connections would
    // wait for the kernel's SYN retries. Call after binding.
    void widenBacklog();

    // Runs after the guard has put back a query too long for the library's
    // request line; hides the library's setter, which the guard uses itself.
    Server &set_pre_routing_handler(HandlerWithResponse handler)
    {
        preRouting_ = std::move(handler);
        return *this;
    }

    // Closes every parked connection and waits for the workers; call after
    // listen_after_bind() has returned.
    void closeConnections();

    struct Connection;

    // A worker waiting for body bytes: woken through `wake` (an eventfd) when
    // it is chosen to give up its wait for a newer one.
    struct BodyWait {
        int wake = -1;
        std::chrono::steady_clock::time_point lastByte;
        bool evicted = false;
    };
    // Registers a wait (evicting the stalest one past bodyWaitersMost) and ends it.
    void startBodyWait(BodyWait &w);
    void endBodyWait(BodyWait &w);

    std::size_t connectionBudget() const { return budget_; }

private:
    enum class Next { Serve, Wait };

    bool process_and_close_socket(socket_t sock) override;
    // Reads the head now complete in the buffer; Wait while the guard reads
    // its body, or after refusing it.
    Next prepare(Connection &c);
    void refuse(Connection &c, int status, const char *reason, const char *message);
    void park(std::shared_ptr<Connection> c);
    void pollLoop();
    void serve(std::shared_ptr<Connection> c);
    // One request; true when the next one on the connection is here and
    // ready to be served by the same worker.
    bool serveOne(std::shared_ptr<Connection> &c);
    bool nextRequestSoon(Connection &c);
    void release(Connection &c);
    // Stops polling a connection closed for time or room: one caught halfway
    // through a request is answered 408 first; then released.
    void closeLate(Connection &c);
    void unreserve(Connection &c);
    // On the poller: closes parked connections to make room for accepted ones.
    void evictForNewcomers();
    void wakePoller();

    GuardLimits limits_;
    BodyLimit bodyLimit_;
    HandlerWithResponse preRouting_;
    int epoll_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::map<int, std::shared_ptr<Connection>> parked_;
    std::map<std::string, std::size_t> perClient_;
    std::size_t open_ = 0;  // every connection, parked or served
    std::size_t evictionsWanted_ = 0;  // connections accepted past the budget, not yet made room for
    std::size_t budget_ = 0;
    std::uint64_t bufferedBytes_ = 0;  // declared sizes of the bodies the poller is reading
    bool stopping_ = false;
    std::mutex waitsMutex_;
    std::vector<BodyWait *> waits_;
    std::unique_ptr<WorkerPool> workers_;
    std::thread poller_;
};

}  // namespace lb

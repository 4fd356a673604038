// A small closed-loop HTTP load on loopback for the localbase benchmarks:
// CLIENTS threads, each on its own kept-alive connection (opened again when
// the server closes it), send the same GET for SECONDS and read each answer
// whole by its Content-Length. Prints the rate and the latency percentiles.
//   localbase_http_load PORT PATH SECONDS CLIENTS [HEADER...]
// Only 127.0.0.1 is ever contacted; SECONDS is at most 60.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected descriptor or -1; a socket that fails to connect is closed here, so a down
// server leaks no descriptors across the callers' retries.
int connectLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

// One request and its whole answer; the status, or -1 when the connection broke.
int exchange(int fd, const std::string &request, std::string &buf, bool &closeAfter)
{
    // MSG_NOSIGNAL makes a connection the server has closed fail with an error instead of raising
    // SIGPIPE; a short send also counts as broken.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return -1;
    buf.clear();
    char chunk[64 * 1024];
    std::size_t headEnd;
    // Reads until the blank line that ends the head; buf may by then also hold the first bytes of
    // the body.
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return -1;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    // The head keeps its last CRLF, so every header, the last one included, can be found by
    // searching for CRLF plus its name; lowercasing makes that search ignore case.
    std::string head = buf.substr(0, headEnd + 2);
    for (auto &c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Offset 9 skips "http/1.1 ", so a head starting "http/1.1 200 ok" yields 200.
    int status = std::atoi(head.c_str() + 9);
    auto at = head.find("\r\ncontent-length:");
    // 17 is the length of "\r\ncontent-length:", and strtoull skips the spaces after it; without
    // the header the body is taken as empty.
    std::size_t length = at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
    closeAfter = head.find("\r\nconnection: close") != std::string::npos;
    // The answer is whole once buf reaches headEnd + 4 + length: a head ending at 100 with length
    // 20 needs 124 bytes.
    while (buf.size() < headEnd + 4 + length) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return -1;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PORT PATH SECONDS CLIENTS [HEADER...]\n", argv[0]);
        return 2;
    }
    int port = std::atoi(argv[1]);
    std::string path = argv[2];
    // SECONDS is capped at 60 and CLIENTS clamped to 1..256.
    double seconds = std::min(60.0, std::atof(argv[3]));
    int clients = std::max(1, std::min(256, std::atoi(argv[4])));
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 5; i < argc; ++i)
        request += std::string(argv[i]) + "\r\n";
    request += "\r\n";

    std::atomic<long> errors {0};
    std::mutex mutex;
    std::vector<double> latencies;
    auto start = Clock::now();
    auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            std::vector<double> mine;
            std::string buf;
            int fd = -1;
            while (Clock::now() < end) {
                // A connection is opened lazily; a failed connect counts as an error and waits 10
                // ms so the thread does not spin.
                if (fd < 0 && (fd = connectLoopback(port)) < 0) {
                    ++errors;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                bool closeAfter = false;
                auto t0 = Clock::now();
                int status = exchange(fd, request, buf, closeAfter);
                // Only 200 answers give a latency; any other status or a broken connection counts
                // as an error.
                if (status == 200)
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                else
                    ++errors;
                // A broken connection or a "connection: close" answer drops the descriptor, so the
                // next turn reconnects.
                if (status < 0 || closeAfter) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                ::close(fd);
            // Each thread merges its own samples once under the lock, so the request loop never
            // locks.
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto &t : threads)
        t.join();
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    // Percentiles index by truncation: with 101 samples, 0.95 picks index 95; with none, 0 is
    // shown.
    auto pct = [&](double p) { return latencies.empty() ? 0.0 : latencies[std::size_t(p * (latencies.size() - 1))]; };
    std::printf("requests %zu seconds %.2f rate %.0f p50_ms %.2f p95_ms %.2f errors %ld\n", latencies.size(), wall,
                latencies.size() / wall, pct(0.5), pct(0.95), errors.load());
    return 0;
}

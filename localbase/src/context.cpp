#include "context.h"

#include "keys.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lb {

namespace {

// Requests spend their connection's time in PostgreSQL's processes, which
// share the machine's cores with this one: more connections than a few a
// core only add processes (each holding its prepared statements) that wait
// for a core. On two cores 8 served 32 clients as fast as 24 did.
std::size_t apiConnections()
{
    return std::clamp<std::size_t>(4 * std::max(1U, std::thread::hardware_concurrency()), 8, 32);
}

}  // namespace

Context::Context(const DataLayout &layout, const PgCluster &cluster, std::string secretValue, int port)
    : layout(layout),
      secret(std::move(secretValue)),
      anonKey(makeAnonKey(secret)),
      issuer("http://127.0.0.1:" + std::to_string(port) + "/auth/v1"),
      api(cluster.conninfo("authenticator"), apiConnections()),
      admin(cluster.conninfo("localbase"), 8),
      pin(cluster.conninfo("localbase"), 2)
{
}

long long unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace lb

#include "context.h"

#include "keys.h"

#include <chrono>

namespace lb {

Context::Context(const DataLayout &layout, const PgCluster &cluster, std::string secretValue, int port)
    : layout(layout), secret(std::move(secretValue)), anonKey(makeAnonKey(secret)),
      issuer("http://127.0.0.1:" + std::to_string(port) + "/auth/v1"),
      api(cluster.conninfo("authenticator"), 24), admin(cluster.conninfo("localbase"), 8),
      pin(cluster.conninfo("localbase"), 2)
{
}

long long unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace lb

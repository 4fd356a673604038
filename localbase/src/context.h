#pragma once
// What every route handler shares: keys, database pools and the data layout.
#include "pg.h"
#include "pg_cluster.h"

#include <cstdint>
#include <string>

namespace lb {

struct Context {
    Context(const DataLayout &layout, const PgCluster &cluster, std::string secret, int port);

    const DataLayout &layout;
    std::string secret;
    std::string anonKey;
    std::string issuer;  // "iss" of access tokens
    PgPool api;  // logs in as authenticator; requests take the JWT's role
    PgPool admin;  // the cluster's superuser, for the auth service's own tables
    // pin-login's own connections (the superuser's too): a sign-in spends tens
    // of milliseconds hashing, so a flood of them waits here, not in the
    // pool that token refreshes, user lookups and object reads need.
    PgPool pin;
    std::uint64_t uploadCap = 1024ULL * 1024 * 1024;  // no object is larger, whatever the plan says
};

long long unixNow();

}  // namespace lb

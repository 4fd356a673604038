#pragma once
// The database of a data directory for an account command: the running
// backend's when there is one, else started for the moment it is needed and
// stopped again with this object.
#include "pg_cluster.h"

#include <string>

namespace lb {

class AccountDatabase {
public:
    // `mayCreate`: a data directory without a cluster gets one (add-user
    // before the first serve); otherwise that is an error, so that a mistyped
    // --data-dir does not leave a new cluster behind.
    AccountDatabase(const std::string &dataDir, bool mayCreate);
    std::string conninfo() const;

private:
    DataLayout layout_;
    PgCluster cluster_;
};

}  // namespace lb

#pragma once
// The private PostgreSQL cluster of one data directory: created with initdb on
// first use, run as a child process that listens only on a Unix socket beside
// the cluster, and stopped with the program. The cluster lives inside the data
// directory, except when started as root where the database account cannot
// pass through the folders above it (see prepare()).
#include <string>
#include <sys/types.h>

namespace lb {

struct DataLayout {
    explicit DataLayout(std::string dataDir);
    std::string root;  // the --data-dir folder
    std::string pgData;  // cluster files
    std::string socketDir;
    std::string objects;  // stored object bytes
    std::string jwtSecret;
    std::string anonKey;
    std::string pgLog;
    std::string clusterId;  // names the cluster kept outside, when there is one
};

class PgCluster {
public:
    explicit PgCluster(const DataLayout &layout);
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Creates the data directory parts; returns true when initdb ran now.
    bool prepare();
    // True when a server already answers on this data directory's socket.
    bool answering() const;
    // True when the data directory's cluster has been made.
    bool exists() const;
    void start();
    void stop();
    std::string conninfo(const std::string &user) const;

private:
    void placeOutside(const std::string &id);

    const DataLayout &layout_;
    std::string clusterHome_;  // the folder under stateRoot(), or empty
    std::string pgData_;
    std::string socketDir_;
    pid_t child_ = -1;
    uid_t runUid_;
    gid_t runGid_;
    bool dropPrivileges_ = false;
};

}  // namespace lb

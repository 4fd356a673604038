#pragma once
// The private PostgreSQL cluster of one data directory: created with initdb on
// first use, run as a child process that listens only on a Unix socket inside
// the data directory, and stopped with the program.
#include <string>
#include <sys/types.h>

namespace lb {

struct DataLayout {
    explicit DataLayout(std::string dataDir);
    std::string root;     // the --data-dir folder
    std::string pgData;   // cluster files
    std::string socketDir;
    std::string objects;  // stored object bytes
    std::string jwtSecret;
    std::string anonKey;
    std::string pgLog;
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
    void start();
    void stop();
    std::string conninfo(const std::string &user) const;

private:
    const DataLayout &layout_;
    pid_t child_ = -1;
    uid_t runUid_;
    gid_t runGid_;
    bool dropPrivileges_ = false;
};

} // namespace lb

#pragma once
// Object bytes on disk. Files are named by a server-made version id, never by
// the client's key, so no key can reach outside the objects folder.
#include "crypto.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace lb {

// Keys as the hosted storage accepts them, minus anything that would read as
// a path trick: empty segments, "." and "..", a leading or trailing slash.
bool validObjectKey(const std::string &key);

std::string newUuid();
std::string isoNowMillis();

class ObjectStore {
public:
    // Empties the folder of temporary files: only this server writes there.
    explicit ObjectStore(std::string folder);

    // A new object being written: bytes go to a private temporary file.
    class Upload {
    public:
        explicit Upload(const ObjectStore &store);
        ~Upload();
        Upload(const Upload &) = delete;
        Upload &operator=(const Upload &) = delete;
        bool write(const char *data, std::size_t n);
        std::uint64_t size() const { return size_; }
        std::string md5Hex() { return md5_.finishHex(); }
        // Moves the bytes to their final name; returns false on failure.
        bool publish(const std::string &version);

    private:
        const ObjectStore &store_;
        std::string tmpPath_;
        int fd_ = -1;
        std::uint64_t size_ = 0;
        Md5 md5_;
    };

    // Removes the files of versions that no object names (left by a server
    // stopped between storing a file and committing its row, or between
    // replacing an object and removing its old file); run before serving.
    // Returns how many it removed.
    std::size_t removeUnnamed(const std::unordered_set<std::string> &named) const;

    // Opens the bytes of a version for reading (O_NOFOLLOW); -1 when missing.
    int open(const std::string &version) const;
    void remove(const std::string &version) const;
    std::string pathOf(const std::string &version) const;

private:
    std::string folder_;
};

}  // namespace lb

/*
 * Keeps object bytes as files named by version ids in one folder. An Upload writes to a private
 * file under tmp/, hashing and counting the bytes as they arrive, and publish() renames it to the
 * version's name. Readers open files by version id. removeUnnamed() deletes version-shaped files
 * missing from the caller's set, and the constructor empties tmp/.
 */
#include "object_store.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lb {
namespace {

// Checks only the length and the characters, not where the dashes fall. That is enough to rule out
// slashes, dots and the tmp folder's name.
bool validVersion(const std::string &v)
{
    if (v.size() != 36)
        return false;
    for (char c : v)
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    return true;
}

}  // namespace

bool validObjectKey(const std::string &key)
{
    static const std::string allowed = "_/!.*'() &$=@;:+,?-";
    if (key.empty() || key.size() > 1024 || key.front() == '/' || key.back() == '/')
        return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && allowed.find(c) == std::string::npos)
            return false;
    // Splits on '/' and rejects an empty, "." or ".." segment: "a//b" fails on its empty middle
    // segment, and "a/./b" fails on ".".
    std::size_t start = 0;
    while (start <= key.size()) {
        auto end = key.find('/', start);
        std::string segment = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

std::string newUuid()
{
    std::string b = randomBytes(16);
    // Sets the version nibble to 4 and the variant bits to 10, the layout of RFC 4122 random
    // UUIDs. The hex is then split 8-4-4-4-12, 36 characters in all, the shape validVersion
    // accepts.
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
    std::string hex = toHex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20);
}

std::string isoNowMillis()
{
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Example: 12345 ms gives 12 whole seconds for gmtime_r and 345 for the fraction.
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm {};
    gmtime_r(&secs, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

ObjectStore::ObjectStore(std::string folder) : folder_(std::move(folder))
{
    std::string tmp = folder_ + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    // Uploads a stopped or crashed server was receiving: nothing refers to them.
    if (DIR *dir = ::opendir(tmp.c_str())) {
        while (dirent *entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::closedir(dir);
    }
}

std::size_t ObjectStore::removeUnnamed(const std::unordered_set<std::string> &named) const
{
    std::size_t removed = 0;
    DIR *dir = ::opendir(folder_.c_str());
    if (!dir)
        return 0;
    while (dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // Only names of version shape are candidates, so tmp, "." and ".." are skipped. The count
        // rises only when the unlink succeeds.
        if (validVersion(name) && !named.count(name) && ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string ObjectStore::pathOf(const std::string &version) const
{
    if (!validVersion(version))
        throw std::runtime_error("bad object version");
    return folder_ + "/" + version;
}

int ObjectStore::open(const std::string &version) const
{
    // Checked here first because pathOf throws on a bad version, and this returns -1 instead.
    if (!validVersion(version))
        return -1;
    return ::open(pathOf(version).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

void ObjectStore::remove(const std::string &version) const
{
    if (validVersion(version))
        ::unlink(pathOf(version).c_str());
}

ObjectStore::Upload::Upload(const ObjectStore &store)
    : store_(store), tmpPath_(store.folder_ + "/tmp/" + newUuid() + ".part")
{
    // O_EXCL makes a name collision fail instead of sharing another upload's file.
    fd_ = ::open(tmpPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw std::runtime_error("cannot create a temporary object file");
}

ObjectStore::Upload::~Upload()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Empty after a successful publish, so the published file is kept; otherwise the partial file
    // is removed.
    if (!tmpPath_.empty())
        ::unlink(tmpPath_.c_str());
}

bool ObjectStore::Upload::write(const char *data, std::size_t n)
{
    md5_.update(data, n);
    size_ += n;
    // Loops because write may store fewer bytes than asked, and retries when a signal interrupts
    // it.
    while (n > 0) {
        ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ObjectStore::Upload::publish(const std::string &version)
{
    // Flushes first, so the bytes reach disk before they get their final name.
    if (::fsync(fd_) != 0)
        return false;
    ::close(fd_);
    // Marked closed so the destructor does not close it again. tmpPath_ is kept until the rename
    // succeeds, so on failure the destructor removes the temporary file.
    fd_ = -1;
    if (::rename(tmpPath_.c_str(), store_.pathOf(version).c_str()) != 0)
        return false;
    tmpPath_.clear();
    return true;
}

}  // namespace lb

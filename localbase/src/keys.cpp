/*
 * Keeps the JWT secret of a data directory in a file and derives the anon key from it.
 * loadOrCreateSecret reads an existing secret, insisting on its length and on owner-only
 * permissions, or makes a random one and stores it through writeFileAtomically. makeAnonKey signs
 * fixed claims with the secret, so one secret always yields one key.
 */
#include "keys.h"

#include "crypto.h"
#include "jwt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lb {

void writeFileAtomically(const std::string &path, const std::string &content, unsigned mode)
{
    std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    // The temporary name was just removed, so O_EXCL with O_NOFOLLOW creates a new file rather
    // than opening one through a link.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    ::fchmod(fd, mode);
    ssize_t written = ::write(fd, content.data(), content.size());
    // One write must take all of content and reach the disk before the rename shows it under path;
    // on any failure the temporary file goes and path is left untouched.
    bool ok = written == static_cast<ssize_t>(content.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

std::string loadOrCreateSecret(const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st { };
        ::fstat(fd, &st);
        std::string secret(static_cast<std::size_t>(st.st_size), '\0');
        ssize_t n = ::read(fd, secret.data(), secret.size());
        ::close(fd);
        // Trailing newlines, such as the one written on creation, are stripped before the length
        // check.
        while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r'))
            secret.pop_back();
        if (n != st.st_size || secret.size() < 32)
            throw std::runtime_error("the JWT secret in " + path + " is unreadable or too short");
        // Any group or other permission bit stops start-up.
        if (st.st_mode & 077)
            throw std::runtime_error(path + " must not be readable by others (chmod 600)");
        return secret;
    }
    // Only a missing file leads to making a new secret.
    if (errno != ENOENT)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::string secret = randomHex(32);
    writeFileAtomically(path, secret + "\n", 0600);
    return secret;
}

std::string makeAnonKey(const std::string &secret)
{
    // Fixed claims so that every start derives the same key from the secret.
    const long long issued = 1735689600;  // 2025-01-01
    // Twenty years of 365 days after issued.
    const long long expires = issued + 20LL * 365 * 86400;
    return signJwt({{"iss", "localbase"}, {"role", "anon"}, {"iat", issued}, {"exp", expires}}, secret);
}

}  // namespace lb

#include "pg_cluster.h"

#include "crypto.h"

#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lb {
namespace {

const char *const kPgBin = "/usr/lib/postgresql/15/bin";
const char *const kSuperuser = "localbase";
// Where root's clusters go when the database account cannot reach the data
// directory; the package removes it when purged.
const char *const kStateRoot = "/var/lib/corvane-localbase";

void makeDir(const std::string &path, mode_t mode)
{
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(path + " is not a directory");
    ::chmod(path.c_str(), mode);
}

// Runs argv as a child with stdout/stderr going to logFd, under the given
// account when dropping privileges. With wait=false the child's pid is returned.
pid_t spawn(const std::vector<std::string> &argv, int logFd, bool drop, uid_t uid, gid_t gid, const std::string &cwd,
            bool dieWithParent)
{
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid > 0)
        return pid;

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);  // localbase blocks signals for its signal thread
    ::dup2(logFd, STDOUT_FILENO);
    ::dup2(logFd, STDERR_FILENO);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0)
        ::dup2(devnull, STDIN_FILENO);
    if (drop) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    }
    // Credentials changes reset the parent-death signal, so it is set after them.
    if (dieWithParent)
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
    // Keep the terminal's Ctrl-C for localbase, which stops the cluster in order.
    ::setpgid(0, 0);
    if (::chdir(cwd.c_str()) != 0)
        ::_exit(126);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int waitExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first folder on the way to path (path itself included) that the
// account cannot pass through, or "" when it reaches path. Asked of the
// kernel as that account, so ACLs and group rights count as they will for
// the database.
std::string firstClosedFolder(const std::string &path, uid_t uid, gid_t gid)
{
    std::vector<std::string> folders = {"/"};
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            folders.push_back(path.substr(0, i));
    if (folders.size() > 200)
        return "";
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (::access(folders[i].c_str(), X_OK) != 0)
                ::_exit(static_cast<int>(i) + 1);
        ::_exit(0);
    }
    int code = waitExit(pid);
    return code > 0 && static_cast<std::size_t>(code) <= folders.size() ? folders[code - 1] : "";
}

}  // namespace

DataLayout::DataLayout(std::string dataDir) : root(std::filesystem::absolute(dataDir).lexically_normal().string())
{
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    pgData = root + "/pg";
    socketDir = root + "/run";
    objects = root + "/objects";
    jwtSecret = root + "/jwt-secret";
    anonKey = root + "/anon-key";
    pgLog = root + "/postgres.log";
    clusterId = root + "/cluster-id";
}

PgCluster::PgCluster(const DataLayout &layout)
    : layout_(layout), pgData_(layout.pgData), socketDir_(layout.socketDir), runUid_(::getuid()), runGid_(::getgid())
{
    if (::geteuid() == 0) {
        struct passwd *pw = ::getpwnam("postgres");
        if (!pw)
            throw std::runtime_error("running as root needs the unprivileged 'postgres' account for the database");
        runUid_ = pw->pw_uid;
        runGid_ = pw->pw_gid;
        dropPrivileges_ = true;
        std::ifstream idFile(layout_.clusterId);
        std::string id;
        if (idFile && std::getline(idFile, id) && id.size() == 32
            && id.find_first_not_of("0123456789abcdef") == std::string::npos)
            placeOutside(id);
    }
    if (socketDir_.size() + 20 > sizeof(sockaddr_un {}.sun_path))
        throw std::runtime_error("the data directory path is too long for a Unix socket");
}

PgCluster::~PgCluster()
{
    stop();
}

void PgCluster::placeOutside(const std::string &id)
{
    clusterHome_ = std::string(kStateRoot) + "/" + id;
    pgData_ = clusterHome_ + "/pg";
    socketDir_ = clusterHome_ + "/run";
}

bool PgCluster::prepare()
{
    // Root's data directory must let the postgres account reach its own
    // folders inside it without being able to list or read the rest.
    // The folders above a default data directory (~/.local/share) may not exist yet.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(layout_.root).parent_path(), ignored);
    makeDir(layout_.root, dropPrivileges_ ? 0711 : 0700);
    makeDir(layout_.objects, 0700);
    // Root's home is closed to other accounts (0700), and so is often the way
    // to a data directory given by root: rather than asking to open it, the
    // cluster of a new data directory then goes to a folder of its own under
    // the system's state folder, named by a random id kept in the data
    // directory. The two stay a pair: a new data directory gets a new cluster.
    if (dropPrivileges_ && clusterHome_.empty() && !std::filesystem::exists(layout_.pgData + "/PG_VERSION")
        && !firstClosedFolder(layout_.root, runUid_, runGid_).empty()) {
        const std::string id = hexOf(randomBytes(16));
        placeOutside(id);
        std::ofstream idFile(layout_.clusterId);
        if (!(idFile << id << "\n" << std::flush))
            throw std::runtime_error("cannot write " + layout_.clusterId);
    }
    if (!clusterHome_.empty()) {
        makeDir(std::string(kStateRoot), 0755);
        makeDir(clusterHome_, 0711);
    }
    for (const auto &dir : {pgData_, socketDir_}) {
        makeDir(dir, 0700);
        if (dropPrivileges_ && ::chown(dir.c_str(), runUid_, runGid_) != 0)
            throw std::runtime_error("cannot hand " + dir + " to the postgres account");
    }
    // Without this, initdb as postgres fails before it can write a word of why.
    if (dropPrivileges_) {
        std::string closed = firstClosedFolder(pgData_, runUid_, runGid_);
        if (!closed.empty())
            throw std::runtime_error(
                "started as root, localbase runs the database as the 'postgres' account, which cannot enter " + closed
                + " on the way to " + pgData_
                + ". Choose a --data-dir that account can reach (for example under /var/lib), or let it pass"
                  " through without listing it: setfacl -m u:postgres:x "
                + closed + " (or chmod o+x " + closed + ")");
    }
    if (exists())
        return false;

    int logFd = ::open(layout_.pgLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0)
        throw std::runtime_error("cannot open " + layout_.pgLog);
    pid_t pid = spawn({std::string(kPgBin) + "/initdb", "-D", pgData_, "-U", kSuperuser, "--auth-local=trust",
                       "--auth-host=reject", "--encoding=UTF8", "--no-locale"},
                      logFd, dropPrivileges_, runUid_, runGid_, pgData_, false);
    ::close(logFd);
    if (waitExit(pid) != 0)
        throw std::runtime_error("initdb failed; see " + layout_.pgLog);
    return true;
}

std::string PgCluster::conninfo(const std::string &user) const
{
    // Values are single-quoted for libpq; the path cannot hold quotes we made.
    auto quote = [](const std::string &v) {
        std::string out = "'";
        for (char c : v) {
            if (c == '\'' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "'";
    };
    return "host=" + quote(socketDir_) + " port=5432 dbname=postgres user=" + quote(user)
        + " application_name=localbase connect_timeout=10";
}

bool PgCluster::exists() const
{
    return std::filesystem::exists(pgData_ + "/PG_VERSION");
}

bool PgCluster::answering() const
{
    return PQping(conninfo(kSuperuser).c_str()) == PQPING_OK;
}

void PgCluster::start()
{
    int logFd = ::open(layout_.pgLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0)
        throw std::runtime_error("cannot open " + layout_.pgLog);
    child_ = spawn({std::string(kPgBin) + "/postgres", "-D", pgData_, "-c", "listen_addresses=", "-c",
                    "unix_socket_directories=" + socketDir_, "-c", "unix_socket_permissions=0700", "-c", "port=5432",
                    "-c", "max_connections=100", "-c", "logging_collector=off"},
                   logFd, dropPrivileges_, runUid_, runGid_, pgData_, true);
    ::close(logFd);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (answering())
            return;
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            throw std::runtime_error("PostgreSQL did not start; see " + layout_.pgLog);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop();
    throw std::runtime_error("PostgreSQL did not answer within 60 seconds");
}

void PgCluster::stop()
{
    if (child_ <= 0)
        return;
    ::kill(child_, SIGINT);  // fast shutdown: roll back open transactions, write a checkpoint
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) == child_) {
            child_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(child_, SIGQUIT);
    waitExit(child_);
    child_ = -1;
}

}  // namespace lb

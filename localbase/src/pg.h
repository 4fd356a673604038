#pragma once
// libpq access: one connection, a blocking pool of them, and the error that
// carries PostgreSQL's SQLSTATE so callers can map it to an HTTP answer.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lb {

struct PgError : std::runtime_error {
    PgError(std::string sqlstate, std::string message, std::string detail, std::string hint)
        : std::runtime_error(message), sqlstate(std::move(sqlstate)), detail(std::move(detail)), hint(std::move(hint))
    {
    }
    std::string sqlstate;
    std::string detail;
    std::string hint;
};

using Param = std::optional<std::string>;  // nullopt binds SQL NULL

class PgResult {
public:
    explicit PgResult(PGresult *r) : r_(r, &PQclear) { }
    int rows() const { return PQntuples(r_.get()); }
    bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col); }
    std::string get(int row, int col) const { return std::string(view(row, col)); }
    // The value in place, valid as long as this result.
    std::string_view view(int row, int col) const
    {
        return {PQgetvalue(r_.get(), row, col), static_cast<std::size_t>(PQgetlength(r_.get(), row, col))};
    }
    std::optional<std::string> opt(int row, int col) const
    {
        if (isNull(row, col))
            return std::nullopt;
        return get(row, col);
    }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> r_;
};

class PgConnection {
public:
    explicit PgConnection(const std::string &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs one statement with bound text parameters; throws PgError.
    PgResult exec(const std::string &sql, const std::vector<Param> &params = {});
    struct Statement {
        std::string sql;
        std::vector<Param> params;
    };
    // Runs statements in one round trip (libpq's pipeline mode); after the
    // first that fails the rest are skipped and its PgError is thrown.
    std::vector<PgResult> pipeline(const std::vector<Statement> &statements);
    // Runs a script of several statements without parameters (migrations).
    void execScript(const std::string &sql);
    bool healthy() const;
    void reset();

    // Statements are prepared on the server the first time this connection
    // runs their text, and run by name after that: PostgreSQL then parses
    // and plans a request's statements once per connection instead of on
    // every request, most of its work for a small read. The most recently
    // used ones are kept; the rest are deallocated.
    static constexpr std::size_t kPreparedMost = 64;
    std::size_t preparedCount() const { return prepared_.size(); }

private:
    struct Prepared {
        std::string name;
        std::list<std::string>::iterator use;  // its place in uses_
    };
    // The name a statement runs under, preparing it (in the same round
    // trip) when it has none; `fresh` says which.
    const std::string &preparedName(const std::string &sql, bool &fresh);
    // Drops a statement from the cache; deallocate: also on the server.
    void forget(const std::string &sql, bool deallocate);

    PGconn *conn_;
    std::unordered_map<std::string, Prepared> prepared_;
    std::list<std::string> uses_;  // texts of prepared_, most recently used first
    std::vector<std::string> unused_;  // names evicted, deallocated when no transaction is open
    std::uint64_t nextName_ = 0;
};

class PgPool {
public:
    PgPool(std::string conninfo, std::size_t size);

    class Lease {
    public:
        Lease(PgPool &pool, std::unique_ptr<PgConnection> conn) : pool_(&pool), conn_(std::move(conn)) { }
        Lease(Lease &&other) noexcept = default;
        ~Lease();
        PgConnection *operator->() { return conn_.get(); }
        PgConnection &operator*() { return *conn_; }

    private:
        PgPool *pool_;
        std::unique_ptr<PgConnection> conn_;
    };

    Lease acquire();
    // acquire(), unless `mostWaiting` callers wait for a connection already:
    // then nothing, at once.
    std::optional<Lease> acquireUnlessQueued(std::size_t mostWaiting);

private:
    void release(std::unique_ptr<PgConnection> conn);

    std::string conninfo_;
    std::size_t size_;
    std::size_t opened_ = 0;
    std::size_t waiting_ = 0;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::mutex mutex_;
    std::condition_variable available_;
};

// A transaction on a leased connection that rolls back unless committed.
// Its begin, and statements queued with queue(), go out with the first
// exec() in one round trip; execAndCommit() adds the commit to it as well.
class Transaction {
public:
    explicit Transaction(PgConnection &conn, bool readOnly = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // A statement whose result nobody reads, sent with the next exec().
    void queue(const std::string &sql, const std::vector<Param> &params = {});
    PgResult exec(const std::string &sql, const std::vector<Param> &params = {});
    // The statement and the commit; for when the result does not decide
    // whether to commit (reads, plain writes).
    PgResult execAndCommit(const std::string &sql, const std::vector<Param> &params = {});
    void commit();
    void rollback();

private:
    PgConnection &conn_;
    std::vector<PgConnection::Statement> pending_;
    bool begun_ = false;
    bool open_ = true;
};

}  // namespace lb

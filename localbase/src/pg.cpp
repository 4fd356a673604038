/*
 * Wraps libpq. exec() and Transaction both send through pipeline(), which prepares each new
 * statement text under a generated name in the same round trip. It keeps the 64 most recently used
 * per connection and deallocates evicted names later, outside any transaction. Server errors
 * become PgError carrying the SQLSTATE, with an empty one standing for a broken connection. PgPool
 * opens connections lazily up to a limit, and Lease's destructor hands them back, resetting or
 * dropping unhealthy ones.
 */
#include "pg.h"

#include <cstdint>

namespace lb {
namespace {

[[noreturn]] void throwFrom(PGresult *res, PGconn *conn)
{
    // Copies into strings before PQclear, since the field pointers belong to res; a null res gives
    // empty fields.
    auto field = [res](int code) {
        const char *v = res ? PQresultErrorField(res, code) : nullptr;
        return std::string(v ? v : "");
    };
    std::string state = field(PG_DIAG_SQLSTATE);
    std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
    std::string detail = field(PG_DIAG_MESSAGE_DETAIL);
    std::string hint = field(PG_DIAG_MESSAGE_HINT);
    if (res)
        PQclear(res);
    if (state.empty()) {
        // No server answer at all: the connection broke.
        state = "08006";
        message = conn ? PQerrorMessage(conn) : "database connection failed";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
    }
    throw PgError(state, message, detail, hint);
}

}  // namespace

PgConnection::PgConnection(const std::string &conninfo) : conn_(PQconnectdb(conninfo.c_str()))
{
    // PQconnectdb returns an object even when connecting fails; it is freed here and the failure
    // is reported as SQLSTATE 08001.
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("08001", message, "", "");
    }
    // Server notices (such as "already exists, skipping") are not for the console.
    PQsetNoticeProcessor(
        conn_, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    if (conn_)
        PQfinish(conn_);
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<Param> &params)
{
    auto results = pipeline({{sql, params}});
    return std::move(results.front());
}

const std::string &PgConnection::preparedName(const std::string &sql, bool &fresh)
{
    auto it = prepared_.find(sql);
    fresh = it == prepared_.end();
    if (!fresh) {
        // Moves the text to the front of uses_ by splice, which keeps every stored iterator valid.
        uses_.splice(uses_.begin(), uses_, it->second.use);
        return it->second.name;
    }
    // A miss at 64 entries evicts the back, the least recently used, and queues its name for
    // deallocation. Names then run lb1, lb2 and on, never reused on this connection, even after
    // reset().
    if (prepared_.size() >= kPreparedMost)
        forget(uses_.back(), true);
    uses_.push_front(sql);
    auto &entry = prepared_[sql];
    entry.name = "lb" + std::to_string(++nextName_);
    entry.use = uses_.begin();
    return entry.name;
}

void PgConnection::forget(const std::string &sql, bool deallocate)
{
    auto it = prepared_.find(sql);
    if (it == prepared_.end())
        return;
    if (deallocate)
        unused_.push_back(it->second.name);
    uses_.erase(it->second.use);  // may hold the text `sql` refers to: last
    prepared_.erase(it);
}

std::vector<PgResult> PgConnection::pipeline(const std::vector<Statement> &statements)
{
    // Values travel as C strings: one holding NUL would arrive cut short and
    // mean something else. PostgreSQL's text never holds NUL.
    for (const auto &st : statements)
        for (const auto &p : st.params)
            if (p && p->find('\0') != std::string::npos)
                throw PgError("22021", "invalid byte sequence for encoding \"UTF8\": 0x00", "", "");
    // Read before anything is sent; the deallocations below go out only when this is true.
    bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (PQenterPipelineMode(conn_) != 1)
        throwFrom(nullptr, conn_);

    // What each result the server sends back answers, in order.
    enum class Kind { Deallocate, Sync, Prepare, Run };
    // One entry per result the server will send, in send order. The read loop below pairs each
    // PQgetResult with the entry at the same place.
    struct Sent {
        Kind kind;
        const Statement *statement;
    };
    std::vector<Sent> sent;
    bool broken = false;
    // A failed send is not recorded, so the reads never wait for a result the server was not asked
    // for.
    auto note = [&](int ok, Kind kind, const Statement *st) {
        if (ok == 1)
            sent.push_back({kind, st});
        else
            broken = true;
        return ok == 1;
    };
    // Evicted statements go before a transaction, behind a sync point of
    // their own, so that one the server no longer holds cannot fail the request.
    if (idle && !unused_.empty()) {
        for (const auto &name : unused_)
            if (!note(
                    PQsendQueryParams(conn_, ("deallocate " + name).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0),
                    Kind::Deallocate, nullptr))
                break;
        unused_.clear();
        if (!broken)
            note(PQpipelineSync(conn_), Kind::Sync, nullptr);
    }
    for (const auto &st : statements) {
        if (broken)
            break;
        std::vector<const char *> values;
        values.reserve(st.params.size());
        for (const auto &p : st.params)
            values.push_back(p ? p->c_str() : nullptr);
        bool fresh = false;
        // Copied, because forget() below can erase the cache entry the returned reference points
        // into.
        std::string name = preparedName(st.sql, fresh);
        int count = static_cast<int>(values.size());
        // A new text is prepared, then run, in the same round trip. If the prepare cannot be sent,
        // the entry is dropped so the next call prepares it again.
        if (fresh && !note(PQsendPrepare(conn_, name.c_str(), st.sql.c_str(), count, nullptr), Kind::Prepare, &st)) {
            forget(st.sql, false);
            break;
        }
        note(PQsendQueryPrepared(conn_, name.c_str(), count, values.data(), nullptr, nullptr, 0), Kind::Run, &st);
    }
    // Closed by a sync point even after a send failed: the server answers
    // what was already sent only behind one, and the reads below wait for it.
    if (PQpipelineSync(conn_) != 1)
        broken = true;

    std::vector<PgResult> results;
    std::optional<PgError> failure;
    // Each statement's results end with a null, drained at the loop's end. After the first error,
    // the server answers PGRES_PIPELINE_ABORTED up to the sync, and only that first error is kept.
    for (const auto &item : sent) {
        PGresult *res = PQgetResult(conn_);
        auto status = PQresultStatus(res);
        // Deallocation results are discarded, failures included, since that batch ends at its own
        // sync point.
        if (item.kind == Kind::Deallocate || item.kind == Kind::Sync) {
            if (res)
                PQclear(res);
            if (item.kind == Kind::Sync)
                continue;  // a sync point's result has no end of its own
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (item.kind == Kind::Run)
                results.emplace_back(res);
            else
                PQclear(res);
        } else {
            // A statement whose preparation failed or was skipped is not
            // there to run by name.
            if (item.kind == Kind::Prepare)
                forget(item.statement->sql, false);
            if (status == PGRES_PIPELINE_ABORTED || failure) {
                PQclear(res);
            } else {
                try {
                    throwFrom(res, conn_);
                } catch (PgError &e) {
                    // A plan the schema has outdated, or a name the server does not know.
                    if (item.kind == Kind::Run && (e.sqlstate == "0A000" || e.sqlstate == "26000"))
                        forget(item.statement->sql, true);
                    failure = std::move(e);
                }
            }
        }
        while (PGresult *rest = PQgetResult(conn_))  // the end of this statement's results
            PQclear(rest);
    }
    PGresult *sync = PQgetResult(conn_);  // PGRES_PIPELINE_SYNC
    if (sync)
        PQclear(sync);
    PQexitPipelineMode(conn_);
    if (failure)
        throw *failure;
    // Fewer results than statements with no server error means a send or the connection failed.
    // throwFrom with no result reports it as 08006 with libpq's message.
    if (broken || results.size() < statements.size())
        throwFrom(nullptr, conn_);
    return results;
}

void PgConnection::execScript(const std::string &sql)
{
    // PQexec returns only one result: the last statement's, or the error that stopped the script.
    PGresult *res = PQexec(conn_, sql.c_str());
    auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwFrom(res, conn_);
    PQclear(res);
}

bool PgConnection::healthy() const
{
    // A connection left inside a transaction or pipeline, as after an exception, counts as
    // unhealthy and is not handed out again as is.
    return PQstatus(conn_) == CONNECTION_OK && PQpipelineStatus(conn_) == PQ_PIPELINE_OFF
        && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

void PgConnection::reset()
{
    PQreset(conn_);
    // A new session holds none of the old one's statements.
    prepared_.clear();
    uses_.clear();
    unused_.clear();
}

PgPool::PgPool(std::string conninfo, std::size_t size) : conninfo_(std::move(conninfo)), size_(size) { }

PgPool::Lease PgPool::acquire()
{
    // Never returns nothing in practice, since waiting_ cannot reach SIZE_MAX.
    return *acquireUnlessQueued(SIZE_MAX);
}

std::optional<PgPool::Lease> PgPool::acquireUnlessQueued(std::size_t mostWaiting)
{
    std::unique_lock lock(mutex_);
    auto free = [this] { return !idle_.empty() || opened_ < size_; };
    if (!free()) {
        // Example: with size 4, all 4 opened and busy, and 2 callers already waiting, mostWaiting
        // 2 returns nothing without blocking.
        if (waiting_ >= mostWaiting)
            return std::nullopt;
        ++waiting_;
        available_.wait(lock, free);
        --waiting_;
    }
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
    // The slot is counted under the lock, but the slow connect runs outside it, so no one else
    // takes that slot meanwhile. A failed connect gives the slot back and wakes one waiter.
    ++opened_;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(conninfo_));
    } catch (...) {
        lock.lock();
        --opened_;
        available_.notify_one();
        throw;
    }
}

void PgPool::release(std::unique_ptr<PgConnection> conn)
{
    // An unhealthy connection gets one PQreset. If that fails, it is dropped and its slot freed
    // for a fresh connection.
    if (conn && !conn->healthy()) {
        conn->reset();
        if (!conn->healthy())
            conn.reset();
    }
    std::lock_guard lock(mutex_);
    if (conn)
        idle_.push_back(std::move(conn));
    else
        --opened_;
    available_.notify_one();
}

PgPool::Lease::~Lease()
{
    if (pool_ && conn_)
        pool_->release(std::move(conn_));
}

Transaction::Transaction(PgConnection &conn, bool readOnly) : conn_(conn)
{
    pending_.push_back(
        {readOnly ? "begin isolation level read committed read only" : "begin isolation level read committed", {}});
}

Transaction::~Transaction()
{
    // Rolls back only what was sent and not finished, swallowing errors since a destructor must
    // not throw. A connection left in a transaction is then reset by the pool.
    if (open_ && begun_) {
        try {
            conn_.exec("rollback");
        } catch (...) {
        }
    }
}

void Transaction::queue(const std::string &sql, const std::vector<Param> &params)
{
    pending_.push_back({sql, params});
}

PgResult Transaction::exec(const std::string &sql, const std::vector<Param> &params)
{
    // After the first exec() the begin has gone out and pending_ is empty, so later statements run
    // alone unless queue() added more.
    if (pending_.empty())
        return conn_.exec(sql, params);
    auto statements = std::move(pending_);
    pending_.clear();
    statements.push_back({sql, params});
    // Set before sending, so if the round trip throws the destructor still sends a rollback.
    begun_ = true;
    auto results = conn_.pipeline(statements);
    return std::move(results.back());
}

PgResult Transaction::execAndCommit(const std::string &sql, const std::vector<Param> &params)
{
    auto statements = std::move(pending_);
    pending_.clear();
    statements.push_back({sql, params});
    statements.push_back({"commit", {}});
    begun_ = true;
    auto results = conn_.pipeline(statements);
    // Cleared only after the pipeline returns, so a failure leaves it set for the destructor's
    // rollback. The commit's result is last, so the statement's is second to last.
    open_ = false;
    return std::move(results[results.size() - 2]);
}

void Transaction::commit()
{
    // Cleared first, so even a commit that throws brings no rollback from the destructor. With
    // nothing sent yet, there is nothing to commit.
    open_ = false;
    if (begun_)
        conn_.exec("commit");
}

void Transaction::rollback()
{
    open_ = false;
    if (begun_)
        conn_.exec("rollback");
}

}  // namespace lb

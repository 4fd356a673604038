#include "pg.h"

namespace lb {
namespace {

[[noreturn]] void throwFrom(PGresult *res, PGconn *conn)
{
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

} // namespace

PgConnection::PgConnection(const std::string &conninfo) : conn_(PQconnectdb(conninfo.c_str()))
{
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("08001", message, "", "");
    }
    // Server notices (such as "already exists, skipping") are not for the console.
    PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    if (conn_)
        PQfinish(conn_);
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<Param> &params)
{
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const auto &p : params) {
        // Values travel as C strings: one holding NUL would arrive cut short
        // and mean something else. PostgreSQL's text never holds NUL.
        if (p && p->find('\0') != std::string::npos)
            throw PgError("22021", "invalid byte sequence for encoding \"UTF8\": 0x00", "", "");
        values.push_back(p ? p->c_str() : nullptr);
    }
    PGresult *res = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwFrom(res, conn_);
    return PgResult(res);
}

std::vector<PgResult> PgConnection::pipeline(const std::vector<Statement> &statements)
{
    std::vector<PgResult> results;
    if (statements.size() == 1) {
        results.push_back(exec(statements[0].sql, statements[0].params));
        return results;
    }
    if (PQenterPipelineMode(conn_) != 1)
        throwFrom(nullptr, conn_);
    std::size_t sent = 0;
    for (const auto &st : statements) {
        std::vector<const char *> values;
        for (const auto &p : st.params) {
            if (p && p->find('\0') != std::string::npos)
                break;
            values.push_back(p ? p->c_str() : nullptr);
        }
        if (values.size() != st.params.size()
            || PQsendQueryParams(conn_, st.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0) != 1)
            break;
        ++sent;
    }
    PQpipelineSync(conn_);
    std::optional<PgError> failure;
    for (std::size_t i = 0; i < sent; ++i) {
        PGresult *res = PQgetResult(conn_);
        auto status = PQresultStatus(res);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            results.emplace_back(res);
        } else if (status == PGRES_PIPELINE_ABORTED || failure) {
            PQclear(res);
        } else {
            try {
                throwFrom(res, conn_);
            } catch (PgError &e) {
                failure = std::move(e);
            }
        }
        while (PGresult *rest = PQgetResult(conn_)) // the end of this statement's results
            PQclear(rest);
    }
    PGresult *sync = PQgetResult(conn_); // PGRES_PIPELINE_SYNC
    if (sync)
        PQclear(sync);
    PQexitPipelineMode(conn_);
    if (failure)
        throw *failure;
    if (sent < statements.size()) // a value holding NUL, which text never holds, or a broken connection
        throw PgError("22021", "invalid byte sequence for encoding \"UTF8\": 0x00", "", "");
    return results;
}

void PgConnection::execScript(const std::string &sql)
{
    PGresult *res = PQexec(conn_, sql.c_str());
    auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwFrom(res, conn_);
    PQclear(res);
}

bool PgConnection::healthy() const
{
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

void PgConnection::reset() { PQreset(conn_); }

PgPool::PgPool(std::string conninfo, std::size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

PgPool::Lease PgPool::acquire()
{
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty() || opened_ < size_; });
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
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
    pending_.push_back({readOnly ? "begin isolation level read committed read only"
                                 : "begin isolation level read committed",
                        {}});
}

Transaction::~Transaction()
{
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
    if (pending_.empty())
        return conn_.exec(sql, params);
    auto statements = std::move(pending_);
    pending_.clear();
    statements.push_back({sql, params});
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
    open_ = false;
    return std::move(results[results.size() - 2]);
}

void Transaction::commit()
{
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

} // namespace lb

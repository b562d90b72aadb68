// What the server's PostgreSQL tables share: a result that frees itself, libpq's message
// without a password, a connection with its notices silenced, named statements prepared on
// every connection (and again after a reconnect), and the set-up of tables that several
// processes may run at the same moment on one fresh database.
#pragma once
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace lbserver {

struct PgResult {
    PGresult* r = nullptr;
    explicit PgResult(PGresult* x) : r(x) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult&) = delete;
    PgResult(PgResult&& o) noexcept : r(o.r) { o.r = nullptr; }
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    int rows() const { return r ? PQntuples(r) : 0; }
    long long num(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    }
};

// A statement prepared under `name` on each connection.
struct PgStatement {
    const char* name;
    std::string sql;
    int params;
};

struct PgConn {
    PGconn* c = nullptr;
    PgConn() = default;
    PgConn(const PgConn&) = delete;
    ~PgConn() { PQfinish(c); }
};

// The first line of libpq's message, which names no password.
std::string PgError(PGconn* c);

// A connection to `address` with `statements` prepared on it; null with `error` (the
// address without its password) when it fails.
std::unique_ptr<PgConn> PgConnect(const std::string& address, const std::vector<PgStatement>& statements,
                                  std::string& error);
bool PgPrepare(PGconn* c, const std::vector<PgStatement>& statements, std::string& error);

// A connection that the server dropped (a restart) is made again, with its statements.
bool PgAlive(PgConn& k, const std::vector<PgStatement>& statements);

// Runs `schema` (CREATE ... IF NOT EXISTS statements) in one transaction that first takes
// a lock every server takes for this: two processes that set up one fresh database at once
// would otherwise both create the same table, and one of them fail on the catalog's unique
// index. False with "cannot set up `what`: ..." in `error`.
bool PgSetUp(PGconn* c, const char* schema, const char* what, std::string& error);

}  // namespace lbserver

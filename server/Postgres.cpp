#include "server/Postgres.hpp"

#include "server/Store.hpp"

namespace lbserver {

namespace {
// The key of the lock that every set-up of the server's tables holds for its transaction
// (any number that no other user of the database takes for another purpose).
constexpr const char* kSetUpLock = "SELECT pg_advisory_xact_lock(7271193018845237)";
}  // namespace

std::string PgError(PGconn* c) {
    std::string m = c ? PQerrorMessage(c) : "out of memory";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    for (char& ch : m)
        if (ch == '\n') ch = ' ';
    return m;
}

bool PgPrepare(PGconn* c, const std::vector<PgStatement>& statements, std::string& error) {
    for (const PgStatement& s : statements) {
        PgResult r(PQprepare(c, s.name, s.sql.c_str(), s.params, nullptr));
        if (!r.ok()) {
            error = std::string("cannot prepare ") + s.name + ": " + PgError(c);
            return false;
        }
    }
    return true;
}

std::unique_ptr<PgConn> PgConnect(const std::string& address, const std::vector<PgStatement>& statements,
                                  std::string& error) {
    auto k = std::make_unique<PgConn>();
    k->c = PQconnectdb(address.c_str());
    if (PQstatus(k->c) != CONNECTION_OK) {
        error = "cannot connect to " + RedactedAddress(address) + ": " + PgError(k->c);
        return nullptr;
    }
    PQsetNoticeProcessor(
        k->c, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
    if (!PgPrepare(k->c, statements, error)) return nullptr;
    return k;
}

bool PgAlive(PgConn& k, const std::vector<PgStatement>& statements) {
    if (PQstatus(k.c) == CONNECTION_OK) return true;
    PQreset(k.c);
    std::string error;
    return PQstatus(k.c) == CONNECTION_OK && PgPrepare(k.c, statements, error);
}

bool PgSetUp(PGconn* c, const char* schema, const char* what, std::string& error) {
    bool ok =
        PgResult(PQexec(c, "BEGIN")).ok() && PgResult(PQexec(c, kSetUpLock)).ok() && PgResult(PQexec(c, schema)).ok();
    if (ok) ok = PgResult(PQexec(c, "COMMIT")).ok();
    if (!ok) {
        error = std::string("cannot set up ") + what + ": " + PgError(c);
        PgResult(PQexec(c, "ROLLBACK"));
    }
    return ok;
}

}  // namespace lbserver

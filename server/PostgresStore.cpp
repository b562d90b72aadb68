// The shared store: PostgreSQL through libpq, for several server processes. The same
// table and indexes as the embedded one; every value goes through a prepared statement.
// A batch is one transaction sent in one round trip (libpq's pipeline mode): its commit
// waits for the server's sync (synchronous_commit as the server has it, on by default).
#include <libpq-fe.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "server/Pool.hpp"
#include "server/Postgres.hpp"
#include "server/Store.hpp"

namespace lbserver {
namespace {

constexpr const char* kCols = "id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode";
constexpr int kReaders = 16;
constexpr int kWriters = 12;  // batches in flight at once: while some sync, the next are sent

using Result = PgResult;
using Conn = PgConn;

Player rowOf(const Result& r, int i) {
    Player p;
    p.id = r.num(i, 0);
    p.uname = PQgetvalue(r.r, i, 1);
    for (int k = 0; k < 4; ++k) p.s[k] = r.num(i, 2 + k);
    return p;
}

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS players(id BIGSERIAL PRIMARY KEY, uname TEXT NOT NULL,"
    " best_score_survival BIGINT NOT NULL, best_score_bomb BIGINT NOT NULL,"
    " score_level_mode BIGINT NOT NULL, level_level_mode BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS by_survival ON players(best_score_survival DESC, id);"
    "CREATE INDEX IF NOT EXISTS by_bomb ON players(best_score_bomb DESC, id);"
    "CREATE INDEX IF NOT EXISTS by_level ON players(level_level_mode DESC, id);"
    "CREATE TABLE IF NOT EXISTS ranks_stamp(id INT PRIMARY KEY CHECK (id = 1), store TEXT NOT NULL,"
    " epoch BIGINT NOT NULL);"
    "INSERT INTO ranks_stamp VALUES (1, md5(random()::text || clock_timestamp()::text), 0)"
    " ON CONFLICT (id) DO NOTHING;";

// The known player raised, or a new one when the id is not known: one statement.
const std::string kUpsert =
    std::string(
        "WITH u AS (UPDATE players SET uname=$2, best_score_survival=GREATEST(best_score_survival,$3),"
        " best_score_bomb=GREATEST(best_score_bomb,$4), score_level_mode=GREATEST(score_level_mode,$5),"
        " level_level_mode=GREATEST(level_level_mode,$6) WHERE id=$1 RETURNING ") +
    kCols +
    "), i AS (INSERT INTO players(uname, best_score_survival, best_score_bomb, score_level_mode,"
    " level_level_mode) SELECT $2,$3,$4,$5,$6 WHERE NOT EXISTS (SELECT 1 FROM u) RETURNING " +
    kCols + ") SELECT * FROM u UNION ALL SELECT * FROM i";

// The statements on every connection.
std::vector<PgStatement> statements() {
    const std::string sel = std::string("SELECT ") + kCols + " FROM players ";
    return {{"get", sel + "WHERE id=$1", 1},
            {"upsert", kUpsert, 6},
            {"top_survival", sel + "ORDER BY best_score_survival DESC, id LIMIT $1", 1},
            {"top_bomb", sel + "ORDER BY best_score_bomb DESC, id LIMIT $1", 1},
            {"top_level", sel + "ORDER BY level_level_mode DESC, id LIMIT $1", 1},
            {"page", sel + "WHERE id > $1 ORDER BY id LIMIT 10000", 1},
            {"stamp", "SELECT store || ':' || epoch FROM ranks_stamp WHERE id = 1", 0},
            {"move_stamp", "UPDATE ranks_stamp SET epoch = epoch + 1 WHERE id = 1 RETURNING store || ':' || epoch", 0}};
}

class PostgresStore : public Store {
public:
    bool Open(const std::string& address, std::string& error) {
        address_ = address;
        auto w = PgConnect(address, {}, error);
        if (!w || !PgSetUp(w->c, kSchema, "the store", error) || !PgPrepare(w->c, statements_, error)) return false;
        describe_ =
            std::string("postgresql ") + PQuser(w->c) + "@" + PQhost(w->c) + ":" + PQport(w->c) + "/" + PQdb(w->c);
        writers_.Add(std::move(w));
        for (int i = 1; i < kWriters; ++i) {
            auto more = PgConnect(address, statements_, error);
            if (!more) return false;
            writers_.Add(std::move(more));
        }
        for (int i = 0; i < kReaders; ++i) {
            auto r = PgConnect(address, statements_, error);
            if (!r) return false;
            readers_.Add(std::move(r));
        }
        return true;
    }
    std::string Describe() const override { return describe_; }

    std::optional<Player> Get(long long id) override {
        std::optional<Player> p;
        Find(id, p);
        return p;
    }
    bool Find(long long id, std::optional<Player>& out) override {
        out.reset();
        auto c = readers_.Take();
        if (!alive(*c)) return false;
        std::string v = std::to_string(id);
        const char* vals[] = {v.c_str()};
        Result r(PQexecPrepared(c->c, "get", 1, vals, nullptr, nullptr, 0));
        if (r.status() != PGRES_TUPLES_OK) return false;
        if (r.rows() == 1) out = rowOf(r, 0);
        return true;
    }
    std::string RanksStamp() override { return stampBy(readers_, "stamp"); }
    std::string MoveRanksStamp() override { return stampBy(writers_, "move_stamp"); }
    bool Top(int member, int n, std::vector<Player>& out) override {
        const char* name = member == kSurvival ? "top_survival"
                           : member == kBomb   ? "top_bomb"
                           : member == kLevel  ? "top_level"
                                               : nullptr;
        if (!name) return false;
        auto c = readers_.Take();
        if (!alive(*c)) return false;
        std::string v = std::to_string(n);
        const char* vals[] = {v.c_str()};
        Result r(PQexecPrepared(c->c, name, 1, vals, nullptr, nullptr, 0));
        if (r.status() != PGRES_TUPLES_OK) return false;
        for (int i = 0; i < r.rows(); ++i) out.push_back(rowOf(r, i));
        return true;
    }
    int Writers() const override { return kWriters; }
    bool Commit(const std::vector<Player>& batch, std::vector<Player>& stored) override {
        auto w = writers_.Take();
        stored.clear();
        if (!alive(*w)) return false;
        PGconn* c = w->c;
        if (!PQenterPipelineMode(c)) return false;
        bool sent = PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        std::vector<std::string> v(6);
        for (const Player& p : batch) {
            if (!sent) break;
            v[0] = std::to_string(p.id);
            v[1] = p.uname;
            for (int k = 0; k < 4; ++k) v[2 + k] = std::to_string(p.s[k]);
            const char* vals[6];
            for (int k = 0; k < 6; ++k) vals[k] = v[k].c_str();
            sent = PQsendQueryPrepared(c, "upsert", 6, vals, nullptr, nullptr, 0);
        }
        sent = sent && PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent = sent && PQpipelineSync(c);
        bool ok = sent;
        if (sent) {
            // BEGIN, one result per record, COMMIT, then the sync.
            for (std::size_t i = 0; i < batch.size() + 2; ++i) {
                Result r(PQgetResult(c));
                if (!r.r) {
                    ok = false;
                    break;
                }
                while (PGresult* extra = PQgetResult(c)) PQclear(extra);  // the query's end
                if (i == 0) ok = ok && r.status() == PGRES_COMMAND_OK;
                else if (i <= batch.size()) {
                    ok = ok && r.status() == PGRES_TUPLES_OK && r.rows() == 1;
                    if (ok) stored.push_back(rowOf(r, 0));
                } else {
                    ok = ok && r.status() == PGRES_COMMAND_OK && std::string(PQcmdStatus(r.r)) == "COMMIT";
                }
            }
            for (int guard = 0; guard < 4; ++guard) {
                Result r(PQgetResult(c));
                if (r.status() == PGRES_PIPELINE_SYNC) break;
                if (!r.r) continue;
            }
        }
        PQexitPipelineMode(c);
        if (!ok) {
            stored.clear();
            if (PQstatus(c) == CONNECTION_OK) Result(PQexec(c, "ROLLBACK"));
        }
        return ok;
    }
    bool ForEach(const std::function<void(const Player&)>& each) override {
        auto c = readers_.Take();
        if (!alive(*c)) return false;
        long long after = 0;
        for (;;) {
            std::string v = std::to_string(after);
            const char* vals[] = {v.c_str()};
            Result r(PQexecPrepared(c->c, "page", 1, vals, nullptr, nullptr, 0));
            if (r.status() != PGRES_TUPLES_OK) return false;
            if (r.rows() == 0) return true;
            for (int i = 0; i < r.rows(); ++i) {
                Player p = rowOf(r, i);
                each(p);
                after = p.id;
            }
        }
    }
    bool Seed(int count, unsigned seed, std::string& error) override {
        auto w = writers_.Take();
        PGconn* c = w->c;
        std::uint64_t r = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        auto next = [&r](std::uint64_t below) {
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<long long>((r >> 33) % below);
        };
        auto skewed = [&](long long top) { return next(top) * next(top) / top; };
        auto fail = [&](const char* what) {
            error = std::string("cannot seed (") + what + "): " + PgError(c);
            Result(PQexec(c, "ROLLBACK"));
            return false;
        };
        if (!Result(PQexec(c, "BEGIN")).ok()) return fail("begin");
        long long first = 0;
        {
            Result last(PQexec(c, "SELECT COALESCE(MAX(id), 0) FROM players"));
            if (last.status() != PGRES_TUPLES_OK) return fail("last id");
            first = std::strtoll(PQgetvalue(last.r, 0, 0), nullptr, 10);
        }
        if (Result(PQexec(c,
                          "COPY players(uname, best_score_survival, best_score_bomb, score_level_mode, "
                          "level_level_mode) FROM STDIN"))
                .status() != PGRES_COPY_IN)
            return fail("copy");
        std::string chunk;
        for (int i = 0; i < count; ++i) {
            long long bomb = next(3) == 0 ? 0 : skewed(3000);
            long long survival = skewed(5000);
            long long level = skewed(2000);
            chunk += "Player " + std::to_string(first + i + 1) + "\t" + std::to_string(survival) + "\t" +
                     std::to_string(bomb) + "\t" + std::to_string(level) + "\t" + std::to_string(1 + skewed(300)) +
                     "\n";
            if (chunk.size() > 60000 || i + 1 == count) {
                if (PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size())) != 1) return fail("copy data");
                chunk.clear();
            }
        }
        if (PQputCopyEnd(c, nullptr) != 1 || !Result(PQgetResult(c)).ok()) return fail("copy end");
        while (PGresult* extra = PQgetResult(c)) PQclear(extra);
        if (!Result(PQexec(c, "UPDATE ranks_stamp SET epoch = epoch + 1 WHERE id = 1")).ok()) return fail("stamp");
        if (!Result(PQexec(c, "COMMIT")).ok()) return fail("commit");
        Result(PQexec(c, "ANALYZE players"));
        return true;
    }

private:
    bool alive(Conn& k) const { return PgAlive(k, statements_); }
    std::string stampBy(Pool<Conn>& pool, const char* statement) {
        auto c = pool.Take();
        if (!alive(*c)) return "";
        Result r(PQexecPrepared(c->c, statement, 0, nullptr, nullptr, nullptr, 0));
        return r.status() == PGRES_TUPLES_OK && r.rows() == 1 ? r.text(0, 0) : "";
    }
    std::string address_, describe_;
    const std::vector<PgStatement> statements_ = statements();
    Pool<Conn> writers_, readers_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& address, std::string& error) {
    auto s = std::make_unique<PostgresStore>();
    if (!s->Open(address, error)) return nullptr;
    return s;
}

std::string RedactedAddress(const std::string& address) {
    std::string a = address;
    // scheme://user:password@host...: the password goes.
    auto scheme = a.find("://");
    if (scheme != std::string::npos) {
        auto start = scheme + 3;
        auto end = a.find_first_of("/?", start);
        auto at = a.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            auto colon = a.find(':', start);
            if (colon != std::string::npos && colon < at) a.erase(colon, at - colon);
        }
    }
    // password=... as a parameter (key=value lists, or ?password=... in an address).
    for (std::size_t p = a.find("password="); p != std::string::npos; p = a.find("password=", p + 1)) {
        auto vstart = p + 9;
        auto vend = a.find_first_of("& ", vstart);
        a.replace(vstart, (vend == std::string::npos ? a.size() : vend) - vstart, "***");
    }
    return a;
}

}  // namespace lbserver

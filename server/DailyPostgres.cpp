// The daily table in the shared store: PostgreSQL through libpq, one connection of its
// own used under a lock (a check of a game takes far longer than its statements). Every
// value goes through a prepared statement's parameter, never into its text.
#include <libpq-fe.h>

#include <mutex>

#include "server/Daily.hpp"
#include "server/Postgres.hpp"

namespace lbserver {
namespace {

// The primary key (day, id) allows one row per player and day, and daily_add's conflict clause
// relies on it. The index keeps a day's rows in the order that daily_top and daily_best ask for.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS daily_games(day TEXT NOT NULL, id BIGINT NOT NULL, uname TEXT NOT NULL,"
    " score BIGINT NOT NULL, frames BIGINT NOT NULL, log TEXT NOT NULL, submitted BIGINT NOT NULL,"
    " PRIMARY KEY(day, id));"
    "CREATE INDEX IF NOT EXISTS daily_by_score ON daily_games(day, score DESC, id);";

// The number ending each entry is its count of $ parameters and must change with the text. Equal
// scores rank by the lower id, in daily_position as in both ORDER BY clauses, so a player's
// position agrees with the top list.
const std::vector<PgStatement> kStatements = {
    {"daily_has", "SELECT 1 FROM daily_games WHERE day=$1 AND id=$2", 2},
    {"daily_add",
     "INSERT INTO daily_games(day, id, uname, score, frames, log, submitted) VALUES($1,$2,$3,$4,$5,$6,$7)"
     " ON CONFLICT (day, id) DO NOTHING",
     7},
    {"daily_position", "SELECT COUNT(*) FROM daily_games WHERE day=$1 AND (score>$2 OR (score=$2 AND id<$3))", 3},
    {"daily_top", "SELECT id, uname, score, frames FROM daily_games WHERE day=$1 ORDER BY score DESC, id LIMIT $2", 2},
    {"daily_best", "SELECT id, uname, score, frames, log FROM daily_games WHERE day=$1 ORDER BY score DESC, id LIMIT 1",
     1},
    {"daily_get", "SELECT id, uname, score, frames, log FROM daily_games WHERE day=$1 AND id=$2", 2},
};

class PostgresDailyStore : public DailyStore {
public:
    bool Open(const std::string& address, std::string& error) {
        k_ = PgConnect(address, {}, error);
        // The table has to exist before the statements are prepared, since PostgreSQL resolves
        // table names when it prepares.
        return k_ && PgSetUp(k_->c, kSchema, "the daily table", error) && PgPrepare(k_->c, kStatements, error);
    }
    bool Has(const std::string& day, long long id) override {
        std::lock_guard<std::mutex> g(m_);
        PgResult r = run("daily_has", {day, std::to_string(id)});
        // A failed statement also gives false, so false does not prove that the player has no row;
        // the conflict clause in Add settles that.
        return r.ok() && r.rows() == 1;
    }
    bool Add(const std::string& day, const DailyRow& row, const std::string& log, long long now, bool& dup) override {
        std::lock_guard<std::mutex> g(m_);
        PgResult r = run("daily_add", {day, std::to_string(row.id), row.uname, std::to_string(row.score),
                                       std::to_string(row.frames), log, std::to_string(now)});
        if (!r.ok()) return false;
        // PQcmdTuples gives the affected rows as text: "1" for a new row, "0" when the conflict
        // clause skipped it. `dup` is left untouched when the statement fails.
        dup = std::string(PQcmdTuples(r.r)) == "0";
        return true;
    }
    long long Position(const std::string& day, long long score, long long id) override {
        std::lock_guard<std::mutex> g(m_);
        PgResult r = run("daily_position", {day, std::to_string(score), std::to_string(id)});
        // With 900 (id 4), 700 (id 2) and 700 (id 9) stored, the last has two rows ahead and gets
        // 3. Zero means the count failed.
        return r.ok() && r.rows() == 1 ? r.num(0, 0) + 1 : 0;
    }
    std::vector<DailyRow> Top(const std::string& day, int n) override {
        std::lock_guard<std::mutex> g(m_);
        PgResult r = run("daily_top", {day, std::to_string(n)});
        std::vector<DailyRow> out;
        if (!r.ok()) return out;
        for (int i = 0; i < r.rows(); ++i) out.push_back({r.num(i, 0), r.text(i, 1), r.num(i, 2), r.num(i, 3)});
        return out;
    }
    std::optional<DailyRow> Get(const std::string& day, long long id, std::string* log) override {
        std::lock_guard<std::mutex> g(m_);
        // Both statements select the same columns in the same order, so the code below reads
        // either result.
        PgResult r = id == 0 ? run("daily_best", {day}) : run("daily_get", {day, std::to_string(id)});
        if (!r.ok() || r.rows() != 1) return std::nullopt;
        if (log) *log = r.text(0, 4);
        return DailyRow{r.num(0, 0), r.text(0, 1), r.num(0, 2), r.num(0, 3)};
    }

private:
    // One prepared statement with its values as parameters; a connection lost since the
    // last one is made again first.
    PgResult run(const char* name, const std::vector<std::string>& values) {
        // The caller holds m_. Prepared statements belong to their session, so the list goes along
        // for a connection made anew.
        if (!PgAlive(*k_, kStatements)) return PgResult(nullptr);
        std::vector<const char*> v;
        // These pointers reach into `values`, which outlives the call below.
        for (const auto& s : values) v.push_back(s.c_str());
        return PgResult(PQexecPrepared(k_->c, name, static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0));
    }
    std::unique_ptr<PgConn> k_;
    std::mutex m_;
};

}  // namespace

std::unique_ptr<DailyStore> OpenPostgresDailyStore(const std::string& address, std::string& error) {
    auto s = std::make_unique<PostgresDailyStore>();
    // A store is handed out only with its connection, table and statements ready; otherwise it is
    // destroyed here.
    if (!s->Open(address, error)) return nullptr;
    return s;
}

}  // namespace lbserver

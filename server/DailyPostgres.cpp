// The daily table in the shared store: PostgreSQL through libpq, one connection of its
// own used under a lock (a check of a game takes far longer than its statements). Every
// value goes through a parameter of the statement, never into its text.
#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>

#include "server/Daily.hpp"
#include "server/Store.hpp"

namespace lbserver {
namespace {

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* x) : r(x) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    bool ok() const {
        ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return r ? PQntuples(r) : 0; }
    long long num(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    }
};

std::string pgError(PGconn* c) {
    std::string m = c ? PQerrorMessage(c) : "out of memory";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    for (char& ch : m)
        if (ch == '\n') ch = ' ';
    return m;
}

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS daily_games(day TEXT NOT NULL, id BIGINT NOT NULL, uname TEXT NOT NULL,"
    " score BIGINT NOT NULL, frames BIGINT NOT NULL, log TEXT NOT NULL, submitted BIGINT NOT NULL,"
    " PRIMARY KEY(day, id));"
    "CREATE INDEX IF NOT EXISTS daily_by_score ON daily_games(day, score DESC, id);";

class PostgresDailyStore : public DailyStore {
public:
    ~PostgresDailyStore() override { PQfinish(c_); }
    bool Open(const std::string& address, std::string& error) {
        address_ = address;
        if (!connect(error)) return false;
        Result r(PQexec(c_, kSchema));
        if (!r.ok()) {
            error = "cannot set up the daily table: " + pgError(c_);
            return false;
        }
        return true;
    }
    bool Has(const std::string& day, long long id) override {
        std::lock_guard<std::mutex> g(m_);
        Result r = run("SELECT 1 FROM daily_games WHERE day=$1 AND id=$2", {day, std::to_string(id)});
        return r.ok() && r.rows() == 1;
    }
    bool Add(const std::string& day, const DailyRow& row, const std::string& log, long long now, bool& dup) override {
        std::lock_guard<std::mutex> g(m_);
        Result r =
            run("INSERT INTO daily_games(day, id, uname, score, frames, log, submitted) VALUES($1,$2,$3,$4,$5,$6,$7)"
                " ON CONFLICT (day, id) DO NOTHING",
                {day, std::to_string(row.id), row.uname, std::to_string(row.score), std::to_string(row.frames), log,
                 std::to_string(now)});
        if (!r.ok()) return false;
        dup = std::string(PQcmdTuples(r.r)) == "0";
        return true;
    }
    long long Position(const std::string& day, long long score, long long id) override {
        std::lock_guard<std::mutex> g(m_);
        Result r = run("SELECT COUNT(*) FROM daily_games WHERE day=$1 AND (score>$2 OR (score=$2 AND id<$3))",
                       {day, std::to_string(score), std::to_string(id)});
        return r.ok() && r.rows() == 1 ? r.num(0, 0) + 1 : 0;
    }
    std::vector<DailyRow> Top(const std::string& day, int n) override {
        std::lock_guard<std::mutex> g(m_);
        Result r = run("SELECT id, uname, score, frames FROM daily_games WHERE day=$1 ORDER BY score DESC, id LIMIT $2",
                       {day, std::to_string(n)});
        std::vector<DailyRow> out;
        if (!r.ok()) return out;
        for (int i = 0; i < r.rows(); ++i) out.push_back({r.num(i, 0), r.text(i, 1), r.num(i, 2), r.num(i, 3)});
        return out;
    }
    std::optional<DailyRow> Get(const std::string& day, long long id, std::string* log) override {
        std::lock_guard<std::mutex> g(m_);
        Result r = id == 0 ? run("SELECT id, uname, score, frames, log FROM daily_games WHERE day=$1"
                                 " ORDER BY score DESC, id LIMIT 1",
                                 {day})
                           : run("SELECT id, uname, score, frames, log FROM daily_games WHERE day=$1 AND id=$2",
                                 {day, std::to_string(id)});
        if (!r.ok() || r.rows() != 1) return std::nullopt;
        if (log) *log = r.text(0, 4);
        return DailyRow{r.num(0, 0), r.text(0, 1), r.num(0, 2), r.num(0, 3)};
    }

private:
    bool connect(std::string& error) {
        PQfinish(c_);
        c_ = PQconnectdb(address_.c_str());
        if (!c_ || PQstatus(c_) != CONNECTION_OK) {
            error = "cannot connect to " + RedactedAddress(address_) + ": " + pgError(c_);
            return false;
        }
        return true;
    }
    // One statement with its values as parameters; a connection lost since the last one
    // is made again first.
    Result run(const char* sql, const std::vector<std::string>& values) {
        if (!c_ || PQstatus(c_) != CONNECTION_OK) {
            std::string unused;
            connect(unused);
        }
        std::vector<const char*> v;
        for (const auto& s : values) v.push_back(s.c_str());
        return Result(PQexecParams(c_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
    }
    std::string address_;
    PGconn* c_ = nullptr;
    std::mutex m_;
};

}  // namespace

std::unique_ptr<DailyStore> OpenPostgresDailyStore(const std::string& address, std::string& error) {
    auto s = std::make_unique<PostgresDailyStore>();
    if (!s->Open(address, error)) return nullptr;
    return s;
}

}  // namespace lbserver

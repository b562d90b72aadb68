// The daily endpoints and the daily table.
#include "server/Daily.hpp"

#include <sqlite3.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "game/online/DailyRules.hpp"

using nlohmann::json;

namespace lbserver {

namespace {
// The cap applies to the list of a top reply alone. A player placed 101st or lower still gets a
// row with the true position in "mine".
constexpr int kTopRows = 100;

// Accepts 1 to 24 bytes of ASCII letters, digits and spaces. Accented letters are refused, because
// each byte of their UTF-8 form lies outside these ranges.
bool validName(const std::string& n) {
    if (n.empty() || n.size() > 24) return false;
    for (unsigned char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}
Response reply(int status, const json& body) { return Response{status, body.dump()}; }
Response refuse(int status, const std::string& why) { return reply(status, json{{"error", why}}); }
// Reads plain decimal digits, so a sign makes it fail and leaves `out` untouched; Handle relies on
// that for "-1". The limit of ten digits keeps std::stoll from overflowing. A value above `hi` is
// still written to `out`, so the result counts only when true is returned.
bool number(const std::string& s, long long hi, long long& out) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::stoll(s);
    return out <= hi;
}
}  // namespace

namespace {
// The daily table in the embedded store: leaderboard.sqlite of the data folder, a
// connection of its own.
class SqliteDailyStore : public DailyStore {
public:
    // Also covers an Open that failed: SQLite wants the handle closed even then, and closing a
    // null handle does nothing.
    ~SqliteDailyStore() override { sqlite3_close(db_); }
    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            error = "cannot open " + path + ": " + sqlite3_errmsg(db_);
            return false;
        }
        // Waits up to 2 seconds for a lock held by another connection to the file before a
        // statement fails as busy.
        sqlite3_busy_timeout(db_, 2000);
        // Every statement here can run again on an existing table, so each start of the server
        // goes through it. The primary key is what holds a player to one game a day, and the index
        // follows the order used by Top and by Get for the best game.
        const char* schema =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE IF NOT EXISTS daily_games(day TEXT NOT NULL, id INTEGER NOT NULL, uname TEXT NOT NULL,"
            " score INTEGER NOT NULL, frames INTEGER NOT NULL, log TEXT NOT NULL, submitted INTEGER NOT NULL,"
            " PRIMARY KEY(day, id));"
            "CREATE INDEX IF NOT EXISTS daily_by_score ON daily_games(day, score DESC, id);";
        char* msg = nullptr;
        if (sqlite3_exec(db_, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = std::string("cannot set up the daily table: ") + (msg ? msg : "?");
            // The message is allocated by SQLite and must go back through its own free, which
            // accepts null.
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    bool Has(const std::string& day, long long id) override {
        // The lock is declared before the statement, so the statement is finalized first and the
        // connection is idle when the next thread gets it. The other queries keep the same order.
        std::lock_guard<std::mutex> g(m_);
        Stmt st(db_, "SELECT 1 FROM daily_games WHERE day=?1 AND id=?2");
        st.text(1, day).num(2, id);
        return st.step() == SQLITE_ROW;
    }
    // False means the insert itself failed. A second game of the same day and id returns true with
    // `dup` set and leaves the first row as it was.
    bool Add(const std::string& day, const DailyRow& r, const std::string& log, long long now, bool& dup) override {
        std::lock_guard<std::mutex> g(m_);
        Stmt st(db_,
                "INSERT OR IGNORE INTO daily_games(day, id, uname, score, frames, log, submitted)"
                " VALUES(?1,?2,?3,?4,?5,?6,?7)");
        st.text(1, day).num(2, r.id).text(3, r.uname).num(4, r.score).num(5, r.frames).text(6, log).num(7, now);
        if (st.step() != SQLITE_DONE) return false;
        // An ignored insert changes no row. The count belongs to the connection's last insert, so
        // it has to be read under the same lock.
        dup = sqlite3_changes(db_) == 0;
        return true;
    }
    // One plus the number of better games, where equal scores go to the smaller id, as in Top.
    // With 50 (id 7), 40 (id 3) and 40 (id 9), the game of id 9 has two ahead of it and is third.
    // A failed query gives 0, which is no real position.
    long long Position(const std::string& day, long long score, long long id) override {
        std::lock_guard<std::mutex> g(m_);
        Stmt st(db_, "SELECT COUNT(*) FROM daily_games WHERE day=?1 AND (score>?2 OR (score=?2 AND id<?3))");
        st.text(1, day).num(2, score).num(3, id);
        return st.step() == SQLITE_ROW ? st.col(0) + 1 : 0;
    }
    std::vector<DailyRow> Top(const std::string& day, int n) override {
        std::lock_guard<std::mutex> g(m_);
        Stmt st(db_, "SELECT id, uname, score, frames FROM daily_games WHERE day=?1 ORDER BY score DESC, id LIMIT ?2");
        st.text(1, day).num(2, n);
        std::vector<DailyRow> out;
        while (st.step() == SQLITE_ROW) out.push_back({st.col(0), st.str(1), st.col(2), st.col(3)});
        return out;
    }
    // Id 0 stands for the best game of the day, a value no submitted game can have. `log` may be
    // null when the caller wants the row alone.
    std::optional<DailyRow> Get(const std::string& day, long long id, std::string* log) override {
        std::lock_guard<std::mutex> g(m_);
        Stmt st(db_, id == 0 ? "SELECT id, uname, score, frames, log FROM daily_games WHERE day=?1"
                               " ORDER BY score DESC, id LIMIT 1"
                             : "SELECT id, uname, score, frames, log FROM daily_games WHERE day=?1 AND id=?2");
        st.text(1, day);
        // The statement for the best game has no second parameter, so there is nothing to bind.
        if (id != 0) st.num(2, id);
        if (st.step() != SQLITE_ROW) return std::nullopt;
        if (log) *log = st.str(4);
        return DailyRow{st.col(0), st.str(1), st.col(2), st.col(3)};
    }

private:
    // One statement, prepared from fixed text with bound values only.
    class Stmt {
    public:
        Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
        ~Stmt() { sqlite3_finalize(s_); }
        Stmt& num(int i, long long v) {
            sqlite3_bind_int64(s_, i, v);
            return *this;
        }
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
        // Parameters count from 1, while the columns read by col and str count from 0.
        Stmt& text(int i, const std::string& v) {
            sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            return *this;
        }
        // A statement that could not be prepared is null and reports an error here, so callers see
        // it as a failed step.
        int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
        long long col(int i) { return sqlite3_column_int64(s_, i); }
        std::string str(int i) {
            auto* t = sqlite3_column_text(s_, i);
            // The text is fetched before its byte count, the order SQLite asks for, since fetching
            // may convert the value. NULL becomes an empty string.
            return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, i)))
                     : "";
        }

    private:
        sqlite3_stmt* s_ = nullptr;
    };
    sqlite3* db_ = nullptr;
    std::mutex m_;
};
}  // namespace

// The start of `address` picks the store: a postgres scheme goes to the PostgreSQL one, and any
// other value, empty included, means the SQLite file in `dataDir`. Returns null with `error` set
// when the SQLite file cannot be opened or set up.
std::unique_ptr<DailyStore> OpenDailyStore(const std::string& address, const std::string& dataDir, std::string& error) {
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPostgresDailyStore(address, error);
    auto s = std::make_unique<SqliteDailyStore>();
    if (!s->Open(dataDir + "/leaderboard.sqlite", error)) return nullptr;
    return s;
}

Daily::Daily() = default;
Daily::~Daily() = default;

// Has to return true before Handle serves games, because Handle calls through store_ without
// testing it.
bool Daily::Open(const std::string& store, const std::string& dataDir, const DailyConfig& c, std::string& error) {
    c_ = c;
    store_ = OpenDailyStore(store, dataDir, error);
    return store_ != nullptr;
}

// Checks run from the outside in: endpoint, token, method, then configuration, so a caller without
// the token learns only whether the endpoint exists. The token is the last path segment, as in
// <prefix>/top/<day>/<id>/<token>; the first segment is not looked at.
Response Daily::Handle(const Request& req, long long now, const std::string& token) {
    auto seg = PathSegments(req.path);
    const bool isSeed = seg.size() == 3 && seg[1] == "seed";
    const bool isSubmit = seg.size() == 3 && seg[1] == "submit";
    const bool isTop = seg.size() == 5 && seg[1] == "top";
    const bool isReplay = seg.size() == 5 && seg[1] == "replay";
    if (!isSeed && !isSubmit && !isTop && !isReplay) return refuse(404, "no such endpoint");
    // An empty configured token refuses every request instead of letting everyone in.
    if (token.empty() || !SameSecret(seg.back(), token)) return refuse(403, "bad token");
    if ((isSubmit && req.method != "POST") || (!isSubmit && req.method != "GET"))
        return refuse(405, "method not allowed");
    if (c_.secret.empty()) return refuse(503, "the daily game is not set up on this server");
    // The day is taken once from `now`, so the seed, the check and the stored row of one request
    // agree even when midnight passes meanwhile. A game counts for the day on which it arrives.
    const std::string today = daily::DayText(daily::DayOf(now));

    if (isSeed)
        return reply(200, json{{"day", today},
                               {"seed", daily::SeedOf(c_.secret, today)},
                               {"rules", daily::kRulesVersion},
                               {"next_in", daily::SecondsToNextDay(now)}});

    if (isTop || isReplay) {
        long long id = 0;
        if (!daily::ParseDay(seg[2])) return refuse(400, "bad day");
        // "-1" fails number() and leaves id at 0, so it means no particular player: the best game
        // for a replay, and an empty "mine" for a top list.
        if (!number(seg[3], 2147483647LL, id) && seg[3] != "-1") return refuse(400, "bad id");
        // Comes after the check that the day parses, so two real days are compared. Today itself
        // is allowed.
        if (daily::ParseDay(seg[2]) > daily::ParseDay(today)) return refuse(404, "that day has not come yet");
        if (isReplay) {
            std::string log;
            auto row = store_->Get(seg[2], id, &log);
            if (!row) return refuse(404, "no checked game of that day");
            return reply(200, json{{"day", seg[2]},
                                   {"id", row->id},
                                   {"uname", row->uname},
                                   {"score", row->score},
                                   {"frames", row->frames},
                                   {"log", log}});
        }
        json list = json::array(), mine = json::array();
        long long pos = 0;
        for (const auto& r : store_->Top(seg[2], kTopRows))
            list.push_back(json{{"id", r.id}, {"uname", r.uname}, {"score", r.score}, {"position", ++pos}});
        if (id > 0)
            if (auto me = store_->Get(seg[2], id, nullptr))
                mine.push_back(json{{"id", me->id},
                                    {"uname", me->uname},
                                    {"score", me->score},
                                    {"position", store_->Position(seg[2], me->score, me->id)}});
        return reply(200, json{{"day", seg[2]}, {"list", list}, {"mine", mine}});
    }

    // A submitted game.
    json j = json::parse(req.body, nullptr, false);
    // Parsing runs without exceptions, so malformed text arrives as a discarded value. Arrays and
    // bare values are refused too, since the fields are looked up by key.
    if (j.is_discarded() || !j.is_object()) return refuse(400, "not a JSON object");
    auto idIt = j.find("id");
    auto nameIt = j.find("uname");
    auto logIt = j.find("log");
    // The id must be a JSON integer from 1 to 2147483647; 7.0 and "7" are both refused. Starting
    // at 1 keeps 0 free for its meaning in Get.
    if (idIt == j.end() || !idIt->is_number_integer() || idIt->get<long long>() < 1 ||
        idIt->get<long long>() > 2147483647LL)
        return refuse(400, "bad id");
    if (nameIt == j.end() || !nameIt->is_string() || !validName(nameIt->get<std::string>()))
        return refuse(400, "bad name");
    if (logIt == j.end() || !logIt->is_string()) return refuse(400, "no log");
    DailyRow row;
    row.id = idIt->get<long long>();
    row.uname = nameIt->get<std::string>();
    const std::string text = logIt->get<std::string>();
    std::string why;
    auto log = daily::Log::Parse(text, why);
    if (!log) return refuse(400, "bad log: " + why);
    // Spares the verification for a player already counted. It does not settle the matter: two
    // requests can both pass here, and the insert below decides between them.
    if (store_->Has(today, row.id)) return refuse(409, "a game of " + today + " is already counted for this player");
    daily::Verdict v = daily::Verify(*log, today, daily::SeedOf(c_.secret, today), c_.bounds, c_.scratch);
    if (!v.ok) return refuse(422, v.error);
    // Score and frames come from the verdict; any such fields in the request body are ignored.
    row.score = v.score;
    row.frames = v.frames;
    bool dup = false;
    // Stores the log text as it was received, which is what a replay request later returns.
    if (!store_->Add(today, row, text, now, dup)) return refuse(500, "store failed");
    if (dup) return refuse(409, "a game of " + today + " is already counted for this player");
    return reply(200, json{{"accepted", true},
                           {"day", today},
                           {"score", row.score},
                           {"frames", row.frames},
                           {"position", store_->Position(today, row.score, row.id)}});
}

}  // namespace lbserver

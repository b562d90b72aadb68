/*
 * Serves a leaderboard over HTTP from one SQLite table of players. Run opens the store, binds a
 * port and sends its requests through one handler, which checks the path, the token and the method
 * before it reads parameters. Store holds the rows, and a RankIndex beside them answers how many
 * players are ahead of one. The rows decide: the index is adjusted after the server's own writes
 * and rebuilt when it may differ. Request threads share both, so the handler holds a mutex around
 * its Store calls. SeedPlayers fills the same database file without serving, and Stop reaches the
 * running server through a global pointer.
 */
#include "server/Server.hpp"

#include <httplib.h>
#include <sqlite3.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

using nlohmann::json;

namespace lbserver {
namespace {

constexpr std::size_t kMaxBody = 4096;
constexpr std::size_t kMaxName = 24;
// Bounds ids and positions as well as scores. It is far inside long long, so negating a score for
// the rank index cannot overflow.
constexpr long long kMaxScore = 2147483647;
constexpr int kMaxRows = 100;

// Points at a local of Run, so it is set only while that server exists. Null means Stop has
// nothing to do.
std::atomic<httplib::Server*> g_server{nullptr};

bool validName(const std::string& n) {
    if (n.empty() || n.size() > kMaxName) return false;
    for (unsigned char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}

// One row of the table. The order of s is shared by kScoreCols, toJson, the rank trees and the
// column lists of the SELECTs that row reads, so they must change together.
struct Player {
    long long id = 0;
    std::string uname;
    long long s[4] = {0, 0, 0, 0};  // best_score_survival, best_score_bomb, score_level_mode, level_level_mode
};
const char* kScoreCols[4] = {"best_score_survival", "best_score_bomb", "score_level_mode", "level_level_mode"};

// One statement, prepared from fixed text and bound values only.
class Stmt {
public:
    // A failed prepare leaves s_ null; ok shows it, and step then returns an error code instead of
    // a row. The object owns the handle, so hand it on by reference as row does.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    bool ok() const { return s_ != nullptr; }
    Stmt& bind(int i, long long v) { sqlite3_bind_int64(s_, i, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the string may be a temporary that is
    // gone before step runs, as in Seed. Parameters count from 1, while result columns count from
    // 0.
    Stmt& bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    int step() { return sqlite3_step(s_); }
    void reset() { sqlite3_reset(s_); }
    long long col(int i) { return sqlite3_column_int64(s_, i); }
    std::string text(int i) {
        auto* t = sqlite3_column_text(s_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Where each player stands in each ranked list, kept in memory beside the store: per
// member an order-statistics tree of (-score, id), so the players ahead of one are
// counted in logarithmic time. Counting them in SQL steps every index entry ahead, some
// milliseconds per request at 100,000 players.
class RankIndex {
public:
    void Clear() {
        for (auto& t : trees_) t.clear();
    }
    // The score is negated so that the highest sorts first and ties go to the lower id. Scores 90
    // (id 9), 50 (id 2) and 50 (id 5) give the keys (-90,9), (-50,2), (-50,5).
    void Add(const Player& p) {
        for (int m : kRanked) trees_[m].insert({-p.s[m], p.id});
    }
    // Needs the scores as they were when added: with other values erase finds no such key and the
    // old entry stays.
    void Remove(const Player& p) {
        for (int m : kRanked) trees_[m].erase({-p.s[m], p.id});
    }
    // Players with a higher score, or the same score and a lower id.
    long long Ahead(int member, const Player& p) const {
        // order_of_key counts the keys strictly below this one, so the player is not counted
        // himself. With scores 90, 50 (id 2) and 50 (id 5), id 5 has two ahead.
        return static_cast<long long>(trees_[member].order_of_key({-p.s[member], p.id}));
    }

private:
    // Member 2, score_level_mode, has no ranked list, so its tree stays empty. These are the
    // members the handler accepts for a top list.
    static constexpr int kRanked[3] = {0, 1, 3};
    using Key = std::pair<long long, long long>;
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    Tree trees_[4];
};

// One connection with its rank index. Nothing in here locks, so threads that share a Store must
// take turns, and Open has to succeed before the other calls.
class Store {
public:
    bool Open(const std::string& path, std::string& error) {
        // SQLite normally gives back a handle even when opening fails; the message is read from it
        // and the destructor closes it.
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            error = "cannot open " + path + ": " + sqlite3_errmsg(db_);
            return false;
        }
        // Waits up to two seconds for a lock held by another connection before a statement fails
        // as busy.
        sqlite3_busy_timeout(db_, 2000);
        // Runs at each opening, hence IF NOT EXISTS. Each index has the same order as one of the
        // queries in Top, so the first rows can be read without sorting the table.
        const char* schema =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY AUTOINCREMENT, uname TEXT NOT NULL,"
            " best_score_survival INTEGER NOT NULL, best_score_bomb INTEGER NOT NULL,"
            " score_level_mode INTEGER NOT NULL, level_level_mode INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS by_survival ON players(best_score_survival DESC, id);"
            "CREATE INDEX IF NOT EXISTS by_bomb ON players(best_score_bomb DESC, id);"
            "CREATE INDEX IF NOT EXISTS by_level ON players(level_level_mode DESC, id);";
        char* msg = nullptr;
        if (sqlite3_exec(db_, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = std::string("cannot set up the store: ") + (msg ? msg : "?");
            sqlite3_free(msg);
            return false;
        }
        if (!syncRanks()) {
            error = std::string("cannot read the store: ") + sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }
    ~Store() { sqlite3_close(db_); }

    // The rank index matches the store: rebuilt from it whenever another connection (a
    // second server or a tool on the same file) has committed since the last look.
    bool syncRanks() {
        long long version = -1;
        {
            // data_version changes when another connection commits, not for commits made through
            // this one. That is why write has to adjust the index itself.
            Stmt v(db_, "PRAGMA data_version");
            if (v.step() == SQLITE_ROW) version = v.col(0);
        }
        // The test for a negative version keeps a failed read, -1, from matching the -1 that means
        // "to build".
        if (version >= 0 && version == ranksVersion_) return true;
        ranks_.Clear();
        // The version was read before this scan on purpose. If another connection commits in
        // between, the older number is kept and the next look rebuilds; read afterwards, it could
        // hide that commit.
        Stmt all(
            db_,
            "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode FROM players");
        int rc;
        while ((rc = all.step()) == SQLITE_ROW) ranks_.Add(row(all));
        if (rc != SQLITE_DONE) {
            // The scan broke off and the index is only partly filled, so the next look must not
            // take it as current.
            ranksVersion_ = -1;
            return false;
        }
        ranksVersion_ = version;
        return true;
    }

    std::optional<Player> Get(long long id) {
        Stmt st(db_, "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode FROM players WHERE id=?1");
        st.bind(1, id);
        if (st.step() != SQLITE_ROW) return std::nullopt;
        return row(st);
    }
    // A new player, or the known one with the new name and the higher of each score.
    std::optional<Player> Upsert(const Player& p) {
        std::optional<Player> stored = write(p);
        if (!stored) ranksVersion_ = -1;  // a write whose outcome is unknown: read it all again
        return stored;
    }
    // The write of Upsert, the rank index kept in step with it.
    std::optional<Player> write(const Player& p) {
        // The index has to match the store before the row is read, so that the key built from cur
        // is the one to be removed later.
        if (!syncRanks()) return std::nullopt;
        // An id of 0 or less asks for a new player. A positive id that is not in the table also
        // leads to an insert, and the player gets a fresh id from the store, not the one sent.
        std::optional<Player> cur = p.id > 0 ? Get(p.id) : std::nullopt;
        if (!cur) {
            Stmt st(db_, "INSERT INTO players(uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode) VALUES(?1,?2,?3,?4,?5)");
            st.bind(1, p.uname).bind(2, p.s[0]).bind(3, p.s[1]).bind(4, p.s[2]).bind(5, p.s[3]);
            if (st.step() != SQLITE_DONE) return std::nullopt;
            auto added = Get(sqlite3_last_insert_rowid(db_));
            if (added) ranks_.Add(*added);
            return added;
        }
        // With two arguments MAX picks the larger value within the row: a stored 120 stays when 90
        // is sent and becomes 150 when 150 is sent. The name is replaced each time.
        Stmt st(db_, "UPDATE players SET uname=?2, best_score_survival=MAX(best_score_survival,?3), best_score_bomb=MAX(best_score_bomb,?4),"
                     " score_level_mode=MAX(score_level_mode,?5), level_level_mode=MAX(level_level_mode,?6) WHERE id=?1");
        st.bind(1, p.id).bind(2, p.uname).bind(3, p.s[0]).bind(4, p.s[1]).bind(5, p.s[2]).bind(6, p.s[3]);
        if (st.step() != SQLITE_DONE) return std::nullopt;
        auto updated = Get(p.id);
        if (updated) {
            // The score is part of the key, so the old key goes before the new one comes: for id 7
            // rising from 120 to 150, (-120,7) is erased and (-150,7) inserted.
            ranks_.Remove(*cur);
            ranks_.Add(*updated);
        }
        return updated;
    }
    // The top `n` by the member (ties by id), with positions; the asker's row with its own.
    // The rows only: the JSON is built by the caller, outside the store's lock.
    void Top(int member, int n, long long askerId, std::vector<Player>& list,
             std::optional<std::pair<Player, long long>>& mine) {
        // Indexed by member like Player::s. A column name cannot be a bound parameter, so each
        // list has its own fixed text. The handler passes only 0, 1 or 3.
        static const char* topSql[4] = {
            "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode FROM players "
            "ORDER BY best_score_survival DESC, id LIMIT ?1",
            "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode FROM players "
            "ORDER BY best_score_bomb DESC, id LIMIT ?1",
            "",
            "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode FROM players "
            "ORDER BY level_level_mode DESC, id LIMIT ?1"};
        Stmt st(db_, topSql[member]);
        st.bind(1, n);
        while (st.step() == SQLITE_ROW) list.push_back(row(st));
        // An unknown id, or an index that cannot be read, leaves mine empty. Nobody ahead means
        // position 1, and since ties break by id in both places, this position agrees with the
        // list.
        if (auto me = Get(askerId); me && syncRanks()) mine = std::pair{*me, ranks_.Ahead(member, *me) + 1};
    }
    // `count` made-up players in one transaction: skewed scores (most players low), a
    // third with no Blast game, levels 1 to 300.
    bool Seed(int count, unsigned seed, std::string& error) {
        // A linear congruential generator; unsigned arithmetic wraps, so the same seed repeats the
        // same draws.
        std::uint64_t r = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        auto next = [&r](std::uint64_t below) {
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            // Takes the high bits, as the low bits of such a generator repeat in short cycles. The
            // result is 0 to below - 1.
            return static_cast<long long>((r >> 33) % below);
        };
        // Multiplying two draws pulls the results down: with a top of 5000, draws of 2500 and 1000
        // give 500.
        auto skewed = [&](long long top) { return next(top) * next(top) / top; };
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = std::string("cannot seed: ") + sqlite3_errmsg(db_);
            return false;
        }
        Stmt st(db_,
                "INSERT INTO players(uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode) "
                "VALUES(?1,?2,?3,?4,?5)");
        bool ok = st.ok();
        long long first = 0;
        {
            Stmt last(db_, "SELECT COALESCE(MAX(id), 0) FROM players");
            // Numbering goes on from the highest id, so a second seeding does not start again at
            // 1: after id 40 the first name is "Player 41".
            if (last.step() == SQLITE_ROW) first = last.col(0);
        }
        for (int i = 0; ok && i < count; ++i) {
            long long bomb = next(3) == 0 ? 0 : skewed(3000);
            st.bind(1, "Player " + std::to_string(first + i + 1))
                .bind(2, skewed(5000))
                .bind(3, bomb)
                .bind(4, skewed(2000))
                .bind(5, 1 + skewed(300));
            ok = st.step() == SQLITE_DONE;
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            st.reset();
        }
        // COMMIT is tried only when all inserts went through. The message is fetched before
        // ROLLBACK, which would replace it, and the rollback drops the whole batch.
        if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = std::string("cannot seed: ") + sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
    static json toJson(const Player& p, long long position) {
        return json{{"id", p.id}, {"uname", p.uname}, {"best_score_survival", p.s[0]}, {"best_score_bomb", p.s[1]},
                    {"score_level_mode", p.s[2]}, {"level_level_mode", p.s[3]}, {"position", position}};
    }

private:
    // Reads by position, so a SELECT used with it must list id, uname and then the four scores in
    // the order of s.
    static Player row(Stmt& st) {
        Player p;
        p.id = st.col(0);
        p.uname = st.text(1);
        for (int i = 0; i < 4; ++i) p.s[i] = st.col(2 + i);
        return p;
    }
    sqlite3* db_ = nullptr;
    RankIndex ranks_;
    long long ranksVersion_ = -1;  // PRAGMA data_version when the index was built; -1: to build
};

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}
void refuse(httplib::Response& res, int status, const std::string& why) { reply(res, status, json{{"error", why}}); }

// Empty parts are dropped, so leading, doubled and trailing slashes make no difference: "/a//b/"
// gives a and b.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}
bool number(const std::string& s, long long lo, long long hi, long long& out) {
    // Twelve characters always fit a long long, so together with the digit check below stoll can
    // neither overflow nor throw. A lone "-" is refused too.
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return out >= lo && out <= hi;
}
bool intMember(const json& o, const char* key, long long lo, long long hi, long long& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return false;
    // Compared while still unsigned, because a huge value would turn negative in the conversion:
    // 18446744073709551615 would become -1, which is a permitted id.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return false;
    out = it->get<long long>();
    return out >= lo && out <= hi;
}

}  // namespace

// Blocks until the server stops. It returns false, with error set, when the store cannot be opened
// or the port cannot be bound.
bool Run(const Config& c, std::function<void(int)> listening, std::string& error) {
    Store store;
    if (!store.Open(c.dataDir + "/leaderboard.sqlite", error)) return false;
    // The HTTP library calls the handler from several threads, while the store has a single
    // connection and one rank index.
    std::mutex lock;
    httplib::Server svr;
    svr.set_payload_max_length(kMaxBody);
    svr.set_read_timeout(5, 0);
    svr.set_write_timeout(5, 0);
    // Headers and body go out as written: with Nagle on, a reply's second write waited for
    // the client's delayed ACK, some 40 ms a request on the loopback.
    svr.set_tcp_nodelay(true);
    auto now = [&] {
        return c.now ? c.now() : static_cast<long long>(std::time(nullptr));
    };

    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        auto seg = segments(req.path);
        bool isLogin = seg.size() == 4 && seg[0] == "index.php" && seg[1] == "Velmont" && seg[2] == "brindle_login";
        // Seven parts: three fixed ones, the list's name, the row count, the asker's id and the
        // token.
        bool isTop = seg.size() == 7 && seg[0] == "index.php" && seg[1] == "Velmont" && seg[2] == "brindle_get_top";
        bool isTime = seg.size() == 5 && seg[0] == "plover_game" && seg[1] == "index.php" && seg[2] == "TopPlayer" &&
                      seg[3] == "GetTimeOnline";
        if (!isLogin && !isTop && !isTime) return refuse(res, 404, "no such endpoint");
        // The token is the last part in all three forms. The length checks above guarantee that
        // there is a last part.
        if (seg.back() != c.token) return refuse(res, 403, "bad token");
        if ((isLogin && req.method != "POST") || (!isLogin && req.method != "GET")) return refuse(res, 405, "method not allowed");
        if (isTime) {
            long long t = now();
            std::time_t tt = static_cast<std::time_t>(t);
            std::tm utc{};
            // Fills a struct of this call; plain gmtime shares one among the threads.
            gmtime_r(&tt, &utc);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &utc);
            return reply(res, 200, json{{"epoch_time", t}, {"human_date", buf}});
        }
        if (isTop) {
            static const std::pair<const char*, int> members[] = {
                {"best_score_survival", 0}, {"best_score_bomb", 1}, {"level_level_mode", 3}};
            int member = -1;
            for (auto& m : members)
                if (seg[3] == m.first) member = m.second;
            long long n = 0, id = 0;
            if (member < 0) return refuse(res, 404, "no such list");
            // The count runs from 1 to 100. An id of -1 is accepted for an asker who has no record
            // yet; it matches no row, so my_index comes back empty.
            if (!number(seg[4], 1, kMaxRows, n) || !number(seg[5], -1, kMaxScore, id)) return refuse(res, 400, "bad count or id");
            std::vector<Player> rows;
            std::optional<std::pair<Player, long long>> me;
            rows.reserve(static_cast<std::size_t>(n));
            {
                // Held for the queries alone; the rows are copied out and the JSON is built after
                // the lock is released.
                std::lock_guard<std::mutex> g(lock);
                store.Top(member, static_cast<int>(n), id, rows, me);
            }
            json list = json::array(), mine = json::array();
            long long pos = 0;
            for (const Player& p : rows) list.push_back(Store::toJson(p, ++pos));
            if (me) mine.push_back(Store::toJson(me->first, me->second));
            return reply(res, 200, json{{"list", list}, {"my_index", mine}});
        }
        // The login: one record.
        if (req.body.size() > kMaxBody) return refuse(res, 413, "body too large");
        // With exceptions turned off, bad text yields a discarded value, which the next line
        // tests.
        json j = json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return refuse(res, 400, "not a JSON object");
        Player p;
        long long pos = 0;
        auto un = j.find("uname");
        // The position must be present and in range, but it is not stored. The string check here
        // is what allows the plain get of the name further down.
        if (!intMember(j, "id", -1, kMaxScore, p.id) || un == j.end() || !un->is_string() ||
            !intMember(j, "position", -1, kMaxScore, pos))
            return refuse(res, 400, "bad record");
        for (int i = 0; i < 4; ++i)
            if (!intMember(j, kScoreCols[i], 0, kMaxScore, p.s[i])) return refuse(res, 400, std::string("bad ") + kScoreCols[i]);
        p.uname = un->get<std::string>();
        if (!validName(p.uname)) return refuse(res, 400, "bad name");
        std::optional<Player> stored;
        {
            std::lock_guard<std::mutex> g(lock);
            stored = store.Upsert(p);
        }
        if (!stored) return refuse(res, 500, "store failed");
        // The login does not work out a rank, so the position in its reply is -1.
        return reply(res, 200, Store::toJson(*stored, -1));
    };
    // The same handler is registered for each of these methods, so a wrong one gets the handler's
    // own 405 and JSON error.
    for (auto reg : {&httplib::Server::Get, &httplib::Server::Post, &httplib::Server::Put, &httplib::Server::Delete,
                     &httplib::Server::Patch, &httplib::Server::Options})
        (svr.*reg)(".*", handle);

    int port = c.port;
    // Port 0 lets the system choose a free one. The port is bound before listening is called, so
    // the callback receives the real number.
    if (port == 0) port = svr.bind_to_any_port(c.bind);
    else if (!svr.bind_to_port(c.bind, port)) port = -1;
    if (port <= 0) {
        error = "cannot listen on " + c.bind + ":" + std::to_string(c.port);
        return false;
    }
    g_server = &svr;
    // Runs on this thread, so requests are served only after the callback returns.
    if (listening) listening(port);
    bool ok = svr.listen_after_bind();
    // Cleared before svr goes out of scope, so a later Stop finds null and not a destroyed server.
    g_server = nullptr;
    (void)ok;
    return true;
}

// Open creates the table when needed, so this also works on a new database file. A server running
// on the same file sees the commit through data_version and rebuilds its ranks.
bool SeedPlayers(const std::string& dataDir, int count, unsigned seed, std::string& error) {
    Store store;
    return store.Open(dataDir + "/leaderboard.sqlite", error) && store.Seed(count, seed, error);
}

void Stop() {
    // Loads the pointer once, so the test and the call use the same value.
    if (httplib::Server* s = g_server.load()) s->stop();
}

}  // namespace lbserver

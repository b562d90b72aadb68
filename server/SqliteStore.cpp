// The embedded store: leaderboard.sqlite in the data folder, in WAL mode with a sync on
// every commit. One connection writes (a batch a transaction); a few read beside it.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "server/Pool.hpp"
#include "server/Store.hpp"

namespace lbserver {
namespace {

// Stmt::row() reads columns by place, so this order is fixed: id, uname, then the four scores as
// Player::s holds them. Each SELECT and RETURNING that feeds row() uses this list.
constexpr const char* kCols = "id, uname, best_score_survival, best_score_bomb, score_level_mode, level_level_mode";
constexpr int kReaders = 4;

// One statement, prepared from fixed text and bound values only.
class Stmt {
public:
    // A failed prepare leaves s_ null and is not reported here. It shows up through ok(), or as
    // SQLITE_MISUSE from step(), which callers treat like any other failed read or write.
    Stmt(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    bool ok() const { return s_ != nullptr; }
    Stmt& bind(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be bound and
        // be gone before step() runs.
        sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return s_ ? sqlite3_step(s_) : SQLITE_MISUSE; }
    // Needed between two uses of one statement: a statement that has been stepped takes no new
    // bindings until it is reset.
    void reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    long long col(int i) { return sqlite3_column_int64(s_, i); }
    std::string text(int i) {
        auto* t = sqlite3_column_text(s_, i);
        // SQLite owns the returned text and may free it at the next step, so it is copied out
        // here; a NULL column becomes an empty string.
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    Player row() {
        Player p;
        p.id = col(0);
        p.uname = text(1);
        for (int i = 0; i < 4; ++i) p.s[i] = col(2 + i);
        return p;
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

struct Conn {
    sqlite3* db = nullptr;
    // sqlite3_close refuses while statements of the connection are still open, so every Stmt must
    // be destroyed before its Conn.
    ~Conn() { sqlite3_close(db); }
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::unique_ptr<Conn> openConn(const std::string& path, std::string& error) {
    auto c = std::make_unique<Conn>();
    // NOMUTEX turns off SQLite's own locking of the connection, so no two threads may use one at
    // the same time. The writer is guarded by writeMu_, and readers are taken from the pool for
    // the length of a call.
    if (sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message; Conn closes it on
        // return.
        error = "cannot open " + path + ": " + (c->db ? sqlite3_errmsg(c->db) : "out of memory");
        return nullptr;
    }
    // Waits up to 5000 ms for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(c->db, 5000);
    return c;
}

class SqliteStore : public Store {
public:
    bool Open(const std::string& dataDir, std::string& error) {
        std::error_code ec;
        // A folder that already exists is no error here; ec is set only when it could not be made.
        if (!dataDir.empty()) std::filesystem::create_directories(dataDir, ec);
        if (ec) {
            error = "cannot make the data folder " + dataDir + ": " + ec.message();
            return false;
        }
        path_ = (dataDir.empty() ? std::string(".") : dataDir) + "/leaderboard.sqlite";
        writer_ = openConn(path_, error);
        if (!writer_) return false;
        // Safe to run at every start: tables and indexes are made only when missing, and OR IGNORE
        // keeps the store id and epoch already there. WAL mode stays with the file, but
        // synchronous belongs to this connection, the only one that writes. Each index matches one
        // ORDER BY of Top, ties by id included.
        const char* schema =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY AUTOINCREMENT, uname TEXT NOT NULL,"
            " best_score_survival INTEGER NOT NULL, best_score_bomb INTEGER NOT NULL,"
            " score_level_mode INTEGER NOT NULL, level_level_mode INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS by_survival ON players(best_score_survival DESC, id);"
            "CREATE INDEX IF NOT EXISTS by_bomb ON players(best_score_bomb DESC, id);"
            "CREATE INDEX IF NOT EXISTS by_level ON players(level_level_mode DESC, id);"
            "CREATE TABLE IF NOT EXISTS ranks_stamp(id INTEGER PRIMARY KEY CHECK (id = 1), store TEXT NOT NULL,"
            " epoch INTEGER NOT NULL);"
            "INSERT OR IGNORE INTO ranks_stamp VALUES(1, lower(hex(randomblob(16))), 0);";
        char* msg = nullptr;
        if (sqlite3_exec(writer_->db, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = "cannot set up " + path_ + ": " + (msg ? msg : "?");
            sqlite3_free(msg);
            return false;
        }
        for (int i = 0; i < kReaders; ++i) {
            auto r = openConn(path_, error);
            if (!r) return false;
            readers_.Add(std::move(r));
        }
        // seenVersion_ starts at -1, so the first call always answers true; it is used up here,
        // before any caller could take it for a foreign write.
        ChangedElsewhere();  // the first look sets the mark
        return true;
    }
    std::string Describe() const override { return "sqlite " + path_; }

    std::optional<Player> Get(long long id) override {
        std::optional<Player> p;
        Find(id, p);
        return p;
    }
    bool Find(long long id, std::optional<Player>& out) override {
        // Declared before the statement and so destroyed after it: the statement is finalized
        // while the connection is still held. The other reads keep the same order.
        auto c = readers_.Take();
        out.reset();
        Stmt st(c->db, std::string("SELECT ") + kCols + " FROM players WHERE id=?1");
        st.bind(1, id);
        int rc = st.step();
        if (rc == SQLITE_ROW) out = st.row();
        // SQLITE_DONE without a row means the read worked and there is no such player; any other
        // code is a failed read.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    std::string RanksStamp() override {
        auto c = readers_.Take();
        Stmt st(c->db, "SELECT store || ':' || epoch FROM ranks_stamp WHERE id = 1");
        return st.step() == SQLITE_ROW ? st.text(0) : "";
    }
    std::string MoveRanksStamp() override {
        std::lock_guard<std::mutex> g(writeMu_);
        Stmt st(writer_->db, "UPDATE ranks_stamp SET epoch = epoch + 1 WHERE id = 1 RETURNING store || ':' || epoch");
        std::string stamp = st.step() == SQLITE_ROW ? st.text(0) : "";
        // The UPDATE commits by itself when the statement finishes, so the stamp counts only once
        // the second step reports SQLITE_DONE.
        return st.step() == SQLITE_DONE ? stamp : "";
    }
    bool Top(int member, int n, std::vector<Player>& out) override {
        // kLevelScore has no index and is not ranked. The check also keeps the index into
        // kScoreColumns in range.
        if (member != kSurvival && member != kBomb && member != kLevel) return false;
        auto c = readers_.Take();
        Stmt st(c->db, std::string("SELECT ") + kCols + " FROM players ORDER BY " + kScoreColumns[member] +
                           " DESC, id LIMIT ?1");
        st.bind(1, n);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) out.push_back(st.row());
        // Rows are appended to `out` as they are read, so after a false it may hold part of the
        // list.
        return rc == SQLITE_DONE;
    }
    bool Commit(const std::vector<Player>& batch, std::vector<Player>& stored) override {
        std::lock_guard<std::mutex> g(writeMu_);
        sqlite3* db = writer_->db;
        stored.clear();
        // IMMEDIATE takes the write lock at the start, so a writer in another process is met here,
        // before any record has been worked on.
        if (!exec(db, "BEGIN IMMEDIATE")) return false;
        // MAX keeps the higher of each score: a row with 900 and 50, sent 700 and 80, becomes 900
        // and 80. The name is always replaced. A player twice in one batch is updated twice, the
        // second time on top of the first.
        Stmt up(db, std::string("UPDATE players SET uname=?2, best_score_survival=MAX(best_score_survival,?3),"
                                " best_score_bomb=MAX(best_score_bomb,?4), score_level_mode=MAX(score_level_mode,?5),"
                                " level_level_mode=MAX(level_level_mode,?6) WHERE id=?1 RETURNING ") +
                        kCols);
        Stmt in(db, std::string("INSERT INTO players(uname, best_score_survival, best_score_bomb, score_level_mode,"
                                " level_level_mode) VALUES(?1,?2,?3,?4,?5) RETURNING ") +
                        kCols);
        bool ok = up.ok() && in.ok();
        for (const Player& p : batch) {
            if (!ok) break;
            std::optional<Player> row;
            if (p.id > 0) {
                up.bind(1, p.id).bind(2, p.uname).bind(3, p.s[0]).bind(4, p.s[1]).bind(5, p.s[2]).bind(6, p.s[3]);
                int rc = up.step();
                if (rc == SQLITE_ROW) {
                    row = up.row();
                    // The statement returns one row at most, so the next step must end it; an
                    // error at that point fails the batch.
                    rc = up.step();
                }
                ok = rc == SQLITE_DONE;
                up.reset();
            }
            // Reached with no row for an id of 0 or below, or when the UPDATE matched nothing. The
            // table then gives a new id; an unknown id that was sent is not kept.
            if (ok && !row) {
                in.bind(1, p.uname).bind(2, p.s[0]).bind(3, p.s[1]).bind(4, p.s[2]).bind(5, p.s[3]);
                int rc = in.step();
                if (rc == SQLITE_ROW) {
                    row = in.row();
                    rc = in.step();
                }
                ok = rc == SQLITE_DONE && row;
                in.reset();
            }
            if (ok) stored.push_back(*row);
        }
        // A COMMIT that fails falls through to the ROLLBACK, so that the connection is not left
        // inside a transaction for the next batch.
        if (ok && exec(db, "COMMIT")) return true;
        exec(db, "ROLLBACK");
        stored.clear();
        return false;
    }
    bool ForEach(const std::function<void(const Player&)>& each) override {
        auto c = readers_.Take();
        // One statement reads one snapshot, so commits made during the scan are not seen by it.
        Stmt all(c->db, std::string("SELECT ") + kCols + " FROM players ORDER BY id");
        int rc;
        while ((rc = all.step()) == SQLITE_ROW) each(all.row());
        return rc == SQLITE_DONE;
    }
    // PRAGMA data_version of the writing connection moves only for the commits of
    // others. Looked at by the writer's own thread when it is free.
    bool ChangedElsewhere() override {
        std::unique_lock<std::mutex> g(writeMu_, std::try_to_lock);
        // A busy writer gives false without touching seenVersion_, so a foreign commit is not
        // lost, only reported by a later call.
        if (!g.owns_lock()) return false;
        Stmt v(writer_->db, "PRAGMA data_version");
        long long version = v.step() == SQLITE_ROW ? v.col(0) : -1;
        // A failed read counts as changed, and the -1 it stores makes the next good read count as
        // changed too.
        bool changed = version < 0 || version != seenVersion_;
        seenVersion_ = version;
        return changed;
    }
    // Skewed scores (most players low), a third with no Blast game, levels 1 to 300.
    bool Seed(int count, unsigned seed, std::string& error) override {
        std::lock_guard<std::mutex> g(writeMu_);
        sqlite3* db = writer_->db;
        std::uint64_t r = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        auto next = [&r](std::uint64_t below) {
            // A linear congruential step; its low bits repeat after short periods, so the draw
            // uses the upper 31. The same seed gives the same scores as long as the order of the
            // draws stays the same.
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<long long>((r >> 33) % below);
        };
        // The product of two even draws leans towards low values: with top 5000, draws of 1000 and
        // 2000 give 400.
        auto skewed = [&](long long top) { return next(top) * next(top) / top; };
        if (!exec(db, "BEGIN IMMEDIATE")) {
            error = std::string("cannot seed: ") + sqlite3_errmsg(db);
            return false;
        }
        bool ok = true;
        {
            Stmt st(db,
                    "INSERT INTO players(uname, best_score_survival, best_score_bomb, score_level_mode, "
                    "level_level_mode) VALUES(?1,?2,?3,?4,?5)");
            ok = st.ok();
            long long first = 0;
            {
                // Names go on from the highest id: if that is 40, the first new one is "Player
                // 41".
                Stmt last(db, "SELECT COALESCE(MAX(id), 0) FROM players");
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
                st.reset();
            }
        }
        // Commits of this connection do not move data_version, so ChangedElsewhere would not
        // notice the new rows. Moving the epoch in the same transaction marks older ranks as
        // behind exactly when the players are in.
        ok = ok && exec(db, "UPDATE ranks_stamp SET epoch = epoch + 1 WHERE id = 1");
        if (!ok || !exec(db, "COMMIT")) {
            // The message is read before the ROLLBACK, which would replace it.
            error = std::string("cannot seed: ") + sqlite3_errmsg(db);
            exec(db, "ROLLBACK");
            return false;
        }
        return true;
    }

private:
    std::string path_;
    std::mutex writeMu_;
    std::unique_ptr<Conn> writer_;
    // The last data_version looked at, guarded by writeMu_.
    long long seenVersion_ = -1;
    Pool<Conn> readers_;
};

}  // namespace

// Indexed by Member and in the order of Player::s; the login reads its scores by these names too,
// so all three must change together.
const char* const kScoreColumns[4] = {"best_score_survival", "best_score_bomb", "score_level_mode", "level_level_mode"};

std::unique_ptr<Store> OpenSqliteStore(const std::string& dataDir, std::string& error) {
    auto s = std::make_unique<SqliteStore>();
    if (!s->Open(dataDir, error)) return nullptr;
    return s;
}

// Only the exact word "sqlite" or an empty address picks the embedded store; rfind with position 0
// tests for a prefix. The refused text is redacted because a mistyped address may still hold a
// password.
std::unique_ptr<Store> OpenStore(const std::string& address, const std::string& dataDir, std::string& error) {
    if (address.empty() || address == "sqlite") return OpenSqliteStore(dataDir, error);
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(address, error);
    error = "--store: not a store address (postgresql://... or sqlite): " + RedactedAddress(address);
    return nullptr;
}

}  // namespace lbserver

// Where the leaderboard keeps its players: one interface, two stores. SQLite, embedded in
// the data folder (the default, nothing to set up), and PostgreSQL through libpq, shared
// by several server processes. Both have the same table and indexes and take values only
// through prepared statements. Every call may come from any thread.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lbserver {

// The members of a player's record that hold scores, in the protocol's order.
enum Member { kSurvival = 0, kBomb = 1, kLevelScore = 2, kLevel = 3 };
extern const char* const kScoreColumns[4];

struct Player {
    long long id = 0;
    std::string uname;
    long long s[4] = {0, 0, 0, 0};  // best_score_survival, best_score_bomb, score_level_mode, level_level_mode
    bool operator==(const Player&) const = default;
};

class Store {
public:
    virtual ~Store() = default;
    // What the log line names: the kind and where, never a password.
    virtual std::string Describe() const = 0;

    virtual std::optional<Player> Get(long long id) = 0;
    // As Get, and false when the store cannot be read (so `out` empty means no such
    // player only when this returns true).
    virtual bool Find(long long id, std::optional<Player>& out) {
        out = Get(id);
        return true;
    }
    // The top `n` by `member` (a ranked one: survival, bomb, level), ties by id. False
    // when the store cannot be read.
    virtual bool Top(int member, int n, std::vector<Player>& out) = 0;
    // One transaction for the whole batch, durable when it returns true: each record is a
    // new player when its id is not a known one (-1 or unknown), else the known player
    // with the new name and the higher of each score. `stored` gets the rows as they now
    // are, in the batch's order. False (and nothing written) when the transaction failed.
    virtual bool Commit(const std::vector<Player>& batch, std::vector<Player>& stored) = 0;
    // How many Commit calls may run at once (one for SQLite's single writer).
    virtual int Writers() const { return 1; }
    // Every player, in id order (to build the ranks). False when the read failed.
    virtual bool ForEach(const std::function<void(const Player&)>& each) = 0;
    // True when another writer (a second server, a tool) has committed since the last
    // call, for stores that can tell; the ranks kept in memory are built again then.
    virtual bool ChangedElsewhere() { return false; }
    // What ranks built from this store must have been built at, "ID:EPOCH": the store's
    // own id, made with its table, and how many times ranks were found to have missed a
    // write of it (MoveRanksStamp). Shared ranks keep the stamp of their last complete
    // build and are built again only when it differs. Empty when it cannot be read.
    virtual std::string RanksStamp() { return ""; }
    // A write did not reach the ranks: the stamp moves on, so that every server (and every
    // later start) takes the ranks built before as behind. The new stamp; empty when the
    // store cannot be written.
    virtual std::string MoveRanksStamp() { return ""; }
    // `count` made-up players (names "Player N", scores drawn from `seed`), one
    // transaction, for benchmarks and load tests; the ranks' stamp moves on with it.
    virtual bool Seed(int count, unsigned seed, std::string& error) = 0;
};

// "postgresql://..." or "postgres://..." (a libpq address) opens PostgreSQL; an empty
// address opens leaderboard.sqlite in `dataDir` (made when missing). Sets the table and
// indexes up. Null with `error` (no password in it) when the store cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& address, const std::string& dataDir, std::string& error);

std::unique_ptr<Store> OpenSqliteStore(const std::string& dataDir, std::string& error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& address, std::string& error);

// The address without its password, for logs and errors.
std::string RedactedAddress(const std::string& address);

}  // namespace lbserver

// The daily game's endpoints of the reference server, under "/daily/" (the access token
// last in the path, as for the other endpoints):
//   GET  /daily/seed/TOKEN              the day, its seed, the rules version, seconds left
//   POST /daily/submit/TOKEN            {"id", "uname", "log"}: the log is checked by
//                                       replaying it (game/daily) and stored when it passes
//   GET  /daily/top/DAY/ID/TOKEN        the day's top 100 and the player's own row
//   GET  /daily/replay/DAY/ID/TOKEN     a stored log (ID 0: the day's best)
// The seed is a keyed hash of the UTC date under the server's secret (a setting, never
// logged): no one knows a day's seed before the day. A player's first checked game of a
// day is the one that counts. Logs are stored in the daily table of the store.
// Depends on: game/daily (the check), the server's Request and Response, SQLite, libpq,
// nlohmann-json.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/daily/DailyVerify.hpp"
#include "server/Service.hpp"

namespace lbserver {

struct DailyConfig {
    std::string secret;  // empty: the daily endpoints answer 503
    daily::Bounds bounds;
    std::string scratch;  // a folder the checks may use
};

// A player's counted game of a day, as stored.
struct DailyRow {
    long long id = 0;
    std::string uname;
    long long score = 0;
    long long frames = 0;
};

// Where the checked games are kept: the table daily_games (day, id, uname, score, frames,
// log, submitted; one row per player and day) in the leaderboard's store, SQLite or
// PostgreSQL. Values go only through bound parameters. Calls may come from any thread.
class DailyStore {
public:
    virtual ~DailyStore() = default;
    virtual bool Has(const std::string& day, long long id) = 0;
    // False when the row could not be written; `dup` when the player's game of the day
    // was stored first (by another request).
    virtual bool Add(const std::string& day, const DailyRow& r, const std::string& log, long long now, bool& dup) = 0;
    // The players ahead of (score, id) on `day`, plus one.
    virtual long long Position(const std::string& day, long long score, long long id) = 0;
    virtual std::vector<DailyRow> Top(const std::string& day, int n) = 0;
    // The player's row (`id` 0: the day's best), with its log when `log` is given.
    virtual std::optional<DailyRow> Get(const std::string& day, long long id, std::string* log) = 0;
};

// `address` as the leaderboard's store: a postgresql:// address, or empty for
// leaderboard.sqlite in `dataDir`. Null with `error` (no password in it) when it fails.
std::unique_ptr<DailyStore> OpenDailyStore(const std::string& address, const std::string& dataDir, std::string& error);
std::unique_ptr<DailyStore> OpenPostgresDailyStore(const std::string& address, std::string& error);

class Daily {
public:
    Daily();
    ~Daily();
    // Opens the daily table in the store (`store` as the server's --store).
    bool Open(const std::string& store, const std::string& dataDir, const DailyConfig& c, std::string& error);
    // Answers a request whose path starts with "/daily/"; `now` is the server's time.
    Response Handle(const Request& req, long long now, const std::string& token);

private:
    DailyConfig c_;
    std::unique_ptr<DailyStore> store_;
};

}  // namespace lbserver

// The reference leaderboard and time server: the game's protocol (server/Service.hpp) over
// HTTP, the players in a store (SQLite in the data folder by default, or PostgreSQL) and
// their ranks in this process's memory (the default) or in Redis.
#pragma once
#include <functional>
#include <string>

namespace lbserver {

struct Config {
    std::string bind = "127.0.0.1";
    int port = 8899;  // 0: a free port
    std::string dataDir = ".";
    std::string token;
    std::string store;  // empty: SQLite in dataDir; else a postgresql:// address
    std::string ranks;  // empty: in memory; else a redis:// address
    // Processes serving the port, each with its own connections to the store and the
    // ranks (above 1: Redis ranks). They share the port through SO_REUSEPORT, one
    // listening socket each, held open by this process: a worker that dies is started
    // again on its socket, and the connections waiting in its queue are kept.
    int workers = 1;
    // The game's web version to serve beside the endpoints (server/WebRoot.hpp); none when empty.
    std::string webRoot;
    // Server time in epoch seconds (tests may fix it); the clock when empty.
    std::function<long long()> now;
    // The secret the days' seeds are made with (a setting; never logged). Empty: the
    // daily endpoints answer 503.
    std::string dailySecret;
};

// Runs until stopped (a signal); calls `listening(port)` once it accepts. False with
// `error` when the store, the ranks or the socket cannot be opened, or listening fails.
// `started` (when given) gets the one line that names the store and ranks in use.
bool Run(const Config& c, std::function<void(int port)> listening, std::string& error,
         std::function<void(const std::string&)> started = {});
void Stop();

// Fills the store (`store` as in Config, empty: SQLite in `dataDir`) with `count` made-up
// players (ids after the last one, names "Player N", scores drawn from `seed`) in one
// transaction, for benchmarks and load tests. False with `error` when it cannot.
bool SeedPlayers(const std::string& dataDir, int count, unsigned seed, std::string& error,
                 const std::string& store = "");

}  // namespace lbserver

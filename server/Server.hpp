// The reference leaderboard and time server: the five endpoints of the game's protocol
// over cpp-httplib, players in an SQLite file (prepared statements only). Every request
// is checked: the token in the path, the method, the size and JSON shape of the body, the
// name filter; a bad one gets its status and touches nothing. One bad request never
// disturbs another: the store is used under one lock, a statement at a time.
#pragma once
#include <functional>
#include <string>

namespace lbserver {

struct Config {
    std::string bind = "127.0.0.1";
    int port = 8899;  // 0: a free port
    std::string dataDir = ".";
    std::string token;
    // Server time in epoch seconds (tests may fix it); the clock when empty.
    std::function<long long()> now;
};

// Runs until stopped (a signal); calls `listening(port)` once it accepts. False with
// `error` when the store or the socket cannot be opened.
bool Run(const Config& c, std::function<void(int port)> listening, std::string& error);
void Stop();

// Fills the store of `dataDir` with `count` made-up players (ids after the last one,
// names "Player N", scores drawn from `seed`) in one transaction, for benchmarks and
// load tests. False with `error` when the store cannot be opened or written.
bool SeedPlayers(const std::string& dataDir, int count, unsigned seed, std::string& error);

}  // namespace lbserver

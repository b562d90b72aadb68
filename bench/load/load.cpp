// Load for the reference leaderboard server (bench/server.sh): fills a store with made-up
// players, and drives one endpoint of a running server on 127.0.0.1 from concurrent
// clients, each on its own kept-open connection, for a bounded number of requests and
// seconds; or drives the engines behind it directly, the same operations from the same
// number of clients, each on a connection of its own. It prints one line: requests per
// second and the latency percentiles.
//   server-load seed DIR PLAYERS [STORE_FILE]   (STORE_FILE: a PostgreSQL address in it)
//   server-load run --port P --token-file F --endpoint E [--clients C] [--requests R]
//                   [--seconds S] [--players N]
//   server-load engine --store-file F --ranks redis://H:P --endpoint E [--clients C] ...
// Endpoints of run: top_level, top_survival, top_bomb (the asker a random known player),
// login_new (a new player each request), login_update (a known player's new scores and
// name), time. Of engine: pg_submit (the store's own upsert of a known player, a
// transaction each), pg_top (the top 100 by Time score and the asker's row),
// redis_submit (ZADD LT of the three ranked scores, one round trip), redis_top (the
// sorted-set reads of a top 100 with the asker's rank: ZRANGE 0 99 WITHSCORES and ZRANK),
// redis_rank (the reads the server makes for a rank: EXISTS, ZSCORE, ZRANK).
// Prints: "ENDPOINT requests R rps X p50_ms Y p99_ms Z failed F" (failed: no reply or
// a status other than 200, or an engine's error).
#include <hiredis.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/Server.hpp"

namespace {
using clock_type = std::chrono::steady_clock;

int usage() {
    std::fputs(
        "usage: server-load seed DIR PLAYERS\n"
        "       server-load run --port P --token-file F --endpoint E [--clients C] [--requests R] [--seconds S] "
        "[--players N]\n"
        "       server-load engine --store-file F --ranks redis://HOST:PORT --endpoint E [--clients C] [--requests R] "
        "[--seconds S] [--players N]\n",
        stderr);
    return 2;
}

std::string readToken(const std::string& path) {
    std::ifstream in(path);
    std::string t;
    std::getline(in, t);
    return t;
}

// The latencies of all clients: the summary line; 0 when every request succeeded.
int report(const std::string& name, std::vector<std::vector<double>>& lat, double wall, int failed) {
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    if (all.empty()) {
        std::fprintf(stderr, "server-load: no request was made\n");
        return 1;
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(p * static_cast<double>(all.size())))];
    };
    std::printf("%s requests %zu rps %.0f p50_ms %.3f p99_ms %.3f failed %d\n", name.c_str(), all.size(),
                static_cast<double>(all.size()) / wall, pct(0.50), pct(0.99), failed);
    return failed == 0 ? 0 : 1;
}

std::string memberOf(long long id) {
    char b[24];
    std::snprintf(b, sizeof b, "%019lld", id);
    return b;
}

// The engines behind the server, driven directly: each client its own connection.
int driveEngine(const std::string& storeFile, const std::string& ranks, const std::string& op, int clients,
                int requests, double seconds, int players) {
    const bool pg = op == "pg_submit" || op == "pg_top";
    const bool redis = op == "redis_submit" || op == "redis_top" || op == "redis_rank";
    if ((!pg && !redis) || clients < 1 || clients > 256 || requests < clients || players < 1) return usage();
    std::string address = pg ? readToken(storeFile) : "";
    std::string host;
    int rport = 0;
    if (redis) {
        auto hp = ranks.substr(ranks.find("://") + 3);
        host = hp.substr(0, hp.rfind(':'));
        rport = std::atoi(hp.substr(hp.rfind(':') + 1).c_str());
    }
    std::atomic<int> next{0}, failed{0};
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(clients));
    const auto deadline =
        clock_type::now() + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
    auto worker = [&](int w) {
        std::mt19937 rng(static_cast<unsigned>(w) + 1);
        std::uniform_int_distribution<int> anyone(1, players);
        auto& mine = lat[static_cast<std::size_t>(w)];
        PGconn* c = nullptr;
        redisContext* r = nullptr;
        if (pg) {
            c = PQconnectdb(address.c_str());
            const char* upsert =
                "WITH u AS (UPDATE players SET uname=$2, best_score_survival=GREATEST(best_score_survival,$3),"
                " best_score_bomb=GREATEST(best_score_bomb,$4), score_level_mode=GREATEST(score_level_mode,$5),"
                " level_level_mode=GREATEST(level_level_mode,$6) WHERE id=$1 RETURNING id, uname,"
                " best_score_survival, best_score_bomb, score_level_mode, level_level_mode) SELECT * FROM u";
            PQclear(PQprepare(c, "upsert", upsert, 6, nullptr));
            PQclear(PQprepare(c, "top",
                              "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, "
                              "level_level_mode FROM players ORDER BY best_score_survival DESC, id LIMIT 100",
                              0, nullptr));
            PQclear(PQprepare(c, "get",
                              "SELECT id, uname, best_score_survival, best_score_bomb, score_level_mode, "
                              "level_level_mode FROM players WHERE id=$1",
                              1, nullptr));
            if (PQstatus(c) != CONNECTION_OK) ++failed;
        } else {
            r = redisConnect(host.c_str(), rport);
            if (!r || r->err) ++failed;
        }
        while (failed == 0 && next.fetch_add(1) < requests && clock_type::now() < deadline) {
            auto t0 = clock_type::now();
            bool ok = true;
            long long id = anyone(rng);
            std::string sid = std::to_string(id);
            if (op == "pg_submit") {
                std::string v[6] = {
                    sid, "Load " + std::to_string(w), std::to_string(rng() % 6000), std::to_string(rng() % 4000),
                    "0", std::to_string(rng() % 400)};
                const char* vals[6];
                for (int k = 0; k < 6; ++k) vals[k] = v[k].c_str();
                PGresult* res = PQexecPrepared(c, "upsert", 6, vals, nullptr, nullptr, 0);
                ok = PQresultStatus(res) == PGRES_TUPLES_OK;
                PQclear(res);
            } else if (op == "pg_top") {
                PGresult* res = PQexecPrepared(c, "top", 0, nullptr, nullptr, nullptr, 0);
                ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 100;
                PQclear(res);
                const char* vals[1] = {sid.c_str()};
                res = PQexecPrepared(c, "get", 1, vals, nullptr, nullptr, 0);
                ok = ok && PQresultStatus(res) == PGRES_TUPLES_OK;
                PQclear(res);
            } else {
                std::string m = memberOf(id);
                int n = 0;
                if (op == "redis_submit") {
                    for (const char* key :
                         {"lb:rank:best_score_survival", "lb:rank:best_score_bomb", "lb:rank:level_level_mode"}) {
                        redisAppendCommand(r, "ZADD %s LT %lld %s", key, -static_cast<long long>(rng() % 6000),
                                           m.c_str());
                        ++n;
                    }
                } else if (op == "redis_top") {
                    redisAppendCommand(r, "ZRANGE %s 0 99 WITHSCORES", "lb:rank:best_score_survival");
                    redisAppendCommand(r, "ZRANK %s %s", "lb:rank:best_score_survival", m.c_str());
                    n = 2;
                } else {
                    redisAppendCommand(r, "EXISTS %s", "lb:ready");
                    redisAppendCommand(r, "ZSCORE %s %s", "lb:rank:best_score_survival", m.c_str());
                    redisAppendCommand(r, "ZRANK %s %s", "lb:rank:best_score_survival", m.c_str());
                    n = 3;
                }
                for (int k = 0; k < n; ++k) {
                    void* reply = nullptr;
                    if (redisGetReply(r, &reply) != REDIS_OK || !reply) {
                        ok = false;
                        break;
                    }
                    if (static_cast<redisReply*>(reply)->type == REDIS_REPLY_ERROR) ok = false;
                    freeReplyObject(reply);
                }
            }
            if (!ok) ++failed;
            mine.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
        }
        if (c) PQfinish(c);
        if (r) redisFree(r);
    };
    auto start = clock_type::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < clients; ++w) threads.emplace_back(worker, w);
    for (auto& t : threads) t.join();
    return report(op, lat, std::chrono::duration<double>(clock_type::now() - start).count(), failed.load());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "seed") {
        if (argc != 4 && argc != 5) return usage();
        std::string error;
        std::string store = argc == 5 ? readToken(argv[4]) : "";
        if (!lbserver::SeedPlayers(argv[2], std::atoi(argv[3]), 1, error, store)) {
            std::fprintf(stderr, "server-load: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd != "run" && cmd != "engine") return usage();
    const bool engine = cmd == "engine";
    int port = 0, clients = 16, requests = 4000, players = 100000;
    double seconds = 20;
    std::string tokenFile, endpoint, storeFile, ranks;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") port = std::atoi(v.c_str());
        else if (a == "--token-file") tokenFile = v;
        else if (a == "--endpoint") endpoint = v;
        else if (a == "--clients") clients = std::atoi(v.c_str());
        else if (a == "--requests") requests = std::atoi(v.c_str());
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--players") players = std::atoi(v.c_str());
        else if (a == "--store-file") storeFile = v;
        else if (a == "--ranks") ranks = v;
        else return usage();
    }
    if (engine) return driveEngine(storeFile, ranks, endpoint, clients, requests, seconds, players);
    const std::string token = readToken(tokenFile);
    const char* member = endpoint == "top_level"      ? "level_level_mode"
                         : endpoint == "top_survival" ? "best_score_survival"
                         : endpoint == "top_bomb"     ? "best_score_bomb"
                                                      : nullptr;
    bool login = endpoint == "login_new" || endpoint == "login_update";
    if (port <= 0 || port > 65535 || token.empty() || (!member && !login && endpoint != "time") || clients < 1 ||
        clients > 256 || requests < clients || players < 1 || seconds <= 0)
        return usage();

    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(clients));
    const auto deadline =
        clock_type::now() + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
    auto worker = [&](int w) {
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(true);
        cli.set_tcp_nodelay(true);  // as libcurl, the game's client, does
        cli.set_connection_timeout(5, 0);
        cli.set_read_timeout(10, 0);
        std::mt19937 rng(static_cast<unsigned>(w) + 1);
        std::uniform_int_distribution<int> anyone(1, players);
        auto& mine = lat[static_cast<std::size_t>(w)];
        mine.reserve(static_cast<std::size_t>(requests / clients + 1));
        while (next.fetch_add(1) < requests && clock_type::now() < deadline) {
            auto t0 = clock_type::now();
            auto send = [&]() -> httplib::Result {
                if (member) {
                    return cli.Get("/index.php/Velmont/brindle_get_top/" + std::string(member) + "/100/" +
                                   std::to_string(anyone(rng)) + "/" + token);
                } else if (endpoint == "time") {
                    return cli.Get("/plover_game/index.php/TopPlayer/GetTimeOnline/" + token);
                } else {
                    int id = endpoint == "login_new" ? -1 : anyone(rng);
                    std::string body = "{\"id\":" + std::to_string(id) + ",\"uname\":\"Load " + std::to_string(w) +
                                       "\",\"best_score_survival\":" + std::to_string(rng() % 6000) +
                                       ",\"best_score_bomb\":" + std::to_string(rng() % 4000) +
                                       ",\"score_level_mode\":0,\"level_level_mode\":" + std::to_string(rng() % 400) +
                                       ",\"position\":-1}";
                    return cli.Post("/index.php/Velmont/brindle_login/" + token, body, "application/json");
                }
            };
            httplib::Result res = send();
            auto t1 = clock_type::now();
            if (!res || res->status != 200) ++failed;
            mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    };
    auto start = clock_type::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < clients; ++w) threads.emplace_back(worker, w);
    for (auto& t : threads) t.join();
    double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    return report(endpoint, lat, wall, failed.load());
}

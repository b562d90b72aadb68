// Load for the reference leaderboard server (tools/bench.sh): fills a store with made-up
// players, and drives one endpoint of a running server on 127.0.0.1 from concurrent
// clients, each on its own kept-open connection, for a bounded number of requests and
// seconds. It prints one line: requests per second and the latency percentiles.
//   server-load seed DIR PLAYERS
//   server-load run --port P --token-file F --endpoint E [--clients C] [--requests R]
//                   [--seconds S] [--players N]
// Endpoints: top_level, top_survival, top_bomb (the asker a random known player),
// login_new (a new player each request), login_update (a known player's new scores and
// name), time.
// Prints: "ENDPOINT requests R rps X p50_ms Y p99_ms Z failed F" (failed: no reply or
// a status other than 200).
#include <httplib.h>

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
        "[--players N]\n",
        stderr);
    return 2;
}

std::string readToken(const std::string& path) {
    std::ifstream in(path);
    std::string t;
    std::getline(in, t);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "seed") {
        if (argc != 4) return usage();
        std::string error;
        if (!lbserver::SeedPlayers(argv[2], std::atoi(argv[3]), 1, error)) {
            std::fprintf(stderr, "server-load: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd != "run") return usage();
    int port = 0, clients = 16, requests = 4000, players = 100000;
    double seconds = 20;
    std::string tokenFile, endpoint;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") port = std::atoi(v.c_str());
        else if (a == "--token-file") tokenFile = v;
        else if (a == "--endpoint") endpoint = v;
        else if (a == "--clients") clients = std::atoi(v.c_str());
        else if (a == "--requests") requests = std::atoi(v.c_str());
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--players") players = std::atoi(v.c_str());
        else return usage();
    }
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
    std::printf("%s requests %zu rps %.0f p50_ms %.3f p99_ms %.3f failed %d\n", endpoint.c_str(), all.size(),
                static_cast<double>(all.size()) / wall, pct(0.50), pct(0.99), failed.load());
    return failed.load() == 0 ? 0 : 1;
}

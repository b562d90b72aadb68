// The server as several processes on one PostgreSQL and one Redis (private ones, on free
// ports of 127.0.0.1): a best submitted through one worker is ranked by the others at
// once, Redis emptied comes back from the store, and a server killed mid-stream loses no
// submit that it had answered and lowers no best.
#include <libpq-fe.h>
#include <signal.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/Store.hpp"
#include "ServerProcess.hpp"
#include "StoreServices.hpp"

namespace {
using nlohmann::json;
using testserver::kToken;
using testserver::ServerProcess;

const char* kMembers[] = {"level_level_mode", "best_score_survival", "best_score_bomb"};

// One request on a connection of its own, so that the kernel spreads them over workers.
httplib::Result Fresh(int port, const std::string& path, const std::string* body = nullptr) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    if (body) return c.Post(path.c_str(), *body, "application/json");
    return c.Get(path.c_str());
}
std::string Record(long long id, const std::string& name, long long survival, long long bomb, long long level) {
    return json{{"id", id},
                {"uname", name},
                {"best_score_survival", survival},
                {"best_score_bomb", bomb},
                {"score_level_mode", 0},
                {"level_level_mode", level},
                {"position", -1}}
        .dump();
}
std::string LoginPath() { return std::string("/index.php/Velmont/brindle_login/") + kToken; }
std::string TopPath(const std::string& member, long long id) {
    return "/index.php/Velmont/brindle_get_top/" + member + "/100/" + std::to_string(id) + "/" + kToken;
}

// Reads the store straight from PostgreSQL.
struct Sql {
    PGconn* c;
    explicit Sql(const std::string& address) : c(PQconnectdb(address.c_str())) {}
    ~Sql() { PQfinish(c); }
    long long Number(const std::string& q) {
        PGresult* r = PQexec(c, q.c_str());
        long long v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? std::atoll(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        return v;
    }
    long long Position(const std::string& m, long long id) {
        return Number("SELECT 1 + COUNT(*) FROM players p, players me WHERE me.id = " + std::to_string(id) +
                      " AND (p." + m + " > me." + m + " OR (p." + m + " = me." + m + " AND p.id < me.id))");
    }
};

class Cluster : public ::testing::Test {
protected:
    testservices::PrivatePostgres pg;
    testservices::PrivateRedis redis;
    std::unique_ptr<ServerProcess> server;
    void Start(int workers) {
        ASSERT_TRUE(pg.ok()) << pg.error;
        ASSERT_TRUE(redis.ok()) << redis.error;
        // The store's address (with its password) in a file, off the process list.
        std::ofstream(pg.dir.path + "/store-address") << pg.address() << "\n";
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--store-file", pg.dir.path + "/store-address", "--ranks", redis.address(),
                                     "--workers", std::to_string(workers)});
        ASSERT_GT(server->port, 0) << server->Log();
        EXPECT_EQ(server->Log().find(pg.password), std::string::npos) << "the log shows the password";
        EXPECT_NE(
            server->Log().find("store postgresql lb@127.0.0.1:" + std::to_string(pg.port) + "/postgres, ranks redis"),
            std::string::npos)
            << server->Log();
    }
    void ExpectPositionsEverywhere(Sql& sql, const std::vector<long long>& ids) {
        for (const char* m : kMembers)
            for (long long id : ids) {
                auto r = Fresh(server->port, TopPath(m, id));
                ASSERT_TRUE(r && r->status == 200);
                json top = json::parse(r->body);
                ASSERT_EQ(top["my_index"].size(), 1u);
                EXPECT_EQ(top["my_index"][0]["position"].get<long long>(), sql.Position(m, id)) << m << " " << id;
            }
    }
};

TEST_F(Cluster, ThreeWorkersRankWhatAnyOfThemStoredAndRedisComesBackFromTheStore) {
    Start(3);
    Sql sql(pg.address());
    std::mt19937 rng(5);
    std::set<long long> pids;
    for (int i = 0; i < 30; ++i) {
        auto h = Fresh(server->port, "/health");
        ASSERT_TRUE(h && h->status == 200);
        pids.insert(json::parse(h->body)["pid"].get<long long>());
    }
    EXPECT_GE(pids.size(), 2u) << "the connections all went to one worker";

    std::vector<long long> ids;
    for (int i = 0; i < 40; ++i) {
        std::string rec = Record(-1, "P" + std::to_string(i), rng() % 5 * 10, rng() % 3, rng() % 4);
        auto r = Fresh(server->port, LoginPath(), &rec);
        ASSERT_TRUE(r && r->status == 200);
        ids.push_back(json::parse(r->body)["id"].get<long long>());
    }
    // Each new best, submitted on one connection, is ranked on the next at once.
    for (int i = 0; i < 15; ++i) {
        long long id = ids[rng() % ids.size()];
        long long best = 100 + i * 7;
        std::string rec = Record(id, "Up", best, rng() % 9, rng() % 9);
        ASSERT_TRUE(Fresh(server->port, LoginPath(), &rec));
        auto r = Fresh(server->port, TopPath("best_score_survival", id));
        ASSERT_TRUE(r && r->status == 200);
        json top = json::parse(r->body);
        EXPECT_EQ(top["my_index"][0]["best_score_survival"], best);
        long long at = sql.Position("best_score_survival", id);
        EXPECT_EQ(top["my_index"][0]["position"].get<long long>(), at);
        // The list (all 40 players) has the new best in its place already, whoever answers.
        ASSERT_EQ(top["list"].size(), 40u);
        EXPECT_EQ(top["list"][at - 1]["id"], id);
        EXPECT_EQ(top["list"][at - 1]["best_score_survival"], best);
    }
    ExpectPositionsEverywhere(sql, {ids[0], ids[7], ids[20], ids[39]});
    // The top lists agree whoever answers.
    std::set<std::string> lists;
    for (int i = 0; i < 12; ++i) {
        auto r = Fresh(server->port, TopPath("level_level_mode", ids[3]));
        ASSERT_TRUE(r && r->status == 200);
        lists.insert(r->body);
    }
    EXPECT_EQ(lists.size(), 1u);

    // Redis killed and started again empty: the ranks come back from the store, and a
    // submit in between is ranked too.
    redis.Kill();
    std::string rec = Record(ids[5], "Away", 5000, 0, 0);
    auto away = Fresh(server->port, LoginPath(), &rec);
    ASSERT_TRUE(away && away->status == 200);  // the store has it; the ranks are behind
    ASSERT_TRUE(redis.Start()) << redis.error;
    ExpectPositionsEverywhere(sql, {ids[5], ids[1], ids[30]});
    EXPECT_EQ(sql.Position("best_score_survival", ids[5]), 1);
}

// Submits from several clients while the server is killed: every reply it gave is in the
// store, and no best in it went down.
void StreamAndKill(int port, const std::function<void()>& kill, const std::function<long long(long long)>& stored) {
    constexpr int kPlayers = 20;
    std::vector<long long> ids;
    for (int i = 0; i < kPlayers; ++i) {
        std::string rec = Record(-1, "K" + std::to_string(i), 0, 0, 0);
        auto r = Fresh(port, LoginPath(), &rec);
        ASSERT_TRUE(r && r->status == 200);
        ids.push_back(json::parse(r->body)["id"].get<long long>());
    }
    std::mutex mu;
    std::map<long long, long long> acked;  // the highest survival score answered per id
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int w = 0; w < 8; ++w)
        clients.emplace_back([&, w] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_read_timeout(10, 0);
            c.set_connection_timeout(2, 0);
            std::mt19937 rng(static_cast<unsigned>(w));
            for (int k = 0; k < 4000 && !stop; ++k) {
                long long id = ids[rng() % ids.size()];
                long long score = 1 + static_cast<long long>(rng() % 100000);
                auto r = c.Post(LoginPath().c_str(), Record(id, "K", score, 0, 0), "application/json");
                if (r && r->status == 200) {
                    ++answered;
                    std::lock_guard<std::mutex> g(mu);
                    long long& a = acked[id];
                    a = std::max(a, score);
                    // The reply itself never shows a best lower than one answered before.
                    EXPECT_GE(json::parse(r->body)["best_score_survival"].get<long long>(), score);
                }
            }
        });
    while (answered < 300) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& t : clients) t.join();
    ASSERT_GT(acked.size(), 0u);
    for (auto& [id, best] : acked) EXPECT_GE(stored(id), best) << "player " << id;
}

TEST_F(Cluster, AWorkerKilledMidStreamLosesNoAnsweredSubmit) {
    Start(2);
    Sql sql(pg.address());
    StreamAndKill(
        server->port,
        [&] {
            // Every worker of the server, SIGKILL; the server starts them again.
            std::ifstream children("/proc/" + std::to_string(server->pid) + "/task/" + std::to_string(server->pid) +
                                   "/children");
            pid_t child;
            int killed = 0;
            while (children >> child) killed += kill(child, SIGKILL) == 0;
            EXPECT_EQ(killed, 2);
        },
        [&](long long id) {
            return sql.Number("SELECT best_score_survival FROM players WHERE id = " + std::to_string(id));
        });
    // And it serves again.
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        auto r = Fresh(server->port, "/health");
        back = r && r->status == 200;
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(back) << server->Log();
    EXPECT_NE(server->Log().find("started again"), std::string::npos);
}

TEST(ServerKill, TheEmbeddedStoreLosesNoAnsweredSubmit) {
    auto server = std::make_unique<ServerProcess>();
    ASSERT_GT(server->port, 0);
    const std::string dir = server->data.path;
    StreamAndKill(
        server->port,
        [&] {
            kill(server->pid, SIGKILL);
            waitpid(server->pid, nullptr, 0);
            server->pid = -1;
        },
        [&](long long id) {
            std::string error;
            auto store = lbserver::OpenSqliteStore(dir, error);
            auto p = store ? store->Get(id) : std::nullopt;
            return p ? p->s[0] : -1;
        });
}

}  // namespace

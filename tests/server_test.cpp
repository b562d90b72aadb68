// The reference server's positions (its in-memory rank index) against a count of the
// players ahead in the store itself: after logins that add and raise players, with ties,
// and after another writer (the seeding tool, a plain SQL update) changed the file under
// the running server. The server runs on a free port of 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "server/Server.hpp"
#include "ServerProcess.hpp"

namespace {
using nlohmann::json;
using testserver::kToken;
using testserver::ServerProcess;

const char* kMembers[] = {"level_level_mode", "best_score_survival", "best_score_bomb"};

// 1 + the players ahead of `id` by `member` (higher score, or the same and a lower id).
long long countedPosition(sqlite3* db, const std::string& member, long long id) {
    std::string sql = "SELECT 1 + COUNT(*) FROM players p, players me WHERE me.id = ?1 AND (p." + member + " > me." +
                      member + " OR (p." + member + " = me." + member + " AND p.id < me.id))";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, id);
    long long pos = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return pos;
}

class ServerRanks : public ::testing::Test {
protected:
    ServerProcess server;
    std::unique_ptr<httplib::Client> http;
    sqlite3* db = nullptr;
    httplib::Client& client() { return *http; }
    void SetUp() override {
        ASSERT_GT(server.port, 0);
        http = std::make_unique<httplib::Client>("127.0.0.1", server.port);
        ASSERT_EQ(sqlite3_open((server.data.path + "/leaderboard.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
    }
    void TearDown() override { sqlite3_close(db); }
    void login(long long id, const std::string& name, int survival, int bomb, int level) {
        json j{{"id", id},
               {"uname", name},
               {"best_score_survival", survival},
               {"best_score_bomb", bomb},
               {"score_level_mode", 0},
               {"level_level_mode", level},
               {"position", -1}};
        auto r = client().Post(("/index.php/Velmont/brindle_login/" + std::string(kToken)).c_str(), j.dump(),
                               "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    // Every member's position of each id as the server gives it, against the count.
    void expectPositions(const std::vector<long long>& ids) {
        for (const char* m : kMembers)
            for (long long id : ids) {
                auto r = client().Get(("/index.php/Velmont/brindle_get_top/" + std::string(m) + "/100/" +
                                       std::to_string(id) + "/" + kToken)
                                          .c_str());
                ASSERT_TRUE(r && r->status == 200);
                json top = json::parse(r->body);
                ASSERT_EQ(top["my_index"].size(), 1u) << m << " " << id;
                EXPECT_EQ(top["my_index"][0]["position"].get<long long>(), countedPosition(db, m, id))
                    << m << " id " << id;
                // The list's own rows carry their places in order.
                for (size_t i = 0; i < top["list"].size(); ++i)
                    EXPECT_EQ(top["list"][i]["position"].get<long long>(), static_cast<long long>(i) + 1);
            }
    }
};

TEST_F(ServerRanks, PositionsMatchTheStoreAfterLoginsTiesAndAnotherWriter) {
    std::mt19937 rng(4);
    // Players logged in, many on the same scores (ties ordered by id).
    for (int i = 0; i < 40; ++i)
        login(-1, "P" + std::to_string(i), static_cast<int>(rng() % 5) * 10, static_cast<int>(rng() % 3),
              static_cast<int>(rng() % 4));
    // Some raise their scores, some send lower ones (kept at their best).
    for (int i = 0; i < 30; ++i)
        login(1 + static_cast<long long>(rng() % 40), "Q", static_cast<int>(rng() % 60), static_cast<int>(rng() % 5),
              static_cast<int>(rng() % 6));
    expectPositions({1, 2, 7, 13, 20, 33, 40});

    // Another writer on the same file while the server runs: a thousand more players, then
    // a plain update that moves player 5 to the top of the Time list.
    std::string error;
    ASSERT_TRUE(lbserver::SeedPlayers(server.data.path, 1000, 9, error)) << error;
    expectPositions({1, 5, 40, 41, 500, 1040});
    ASSERT_EQ(
        sqlite3_exec(db, "UPDATE players SET best_score_survival = 2000000000 WHERE id = 5", nullptr, nullptr, nullptr),
        SQLITE_OK);
    expectPositions({5, 6, 1040});
    auto r =
        client().Get(("/index.php/Velmont/brindle_get_top/best_score_survival/100/5/" + std::string(kToken)).c_str());
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_EQ(json::parse(r->body)["my_index"][0]["position"], 1);

    // And the server's own writes after that still keep the index in step.
    for (int i = 0; i < 20; ++i)
        login(1 + static_cast<long long>(rng() % 1040), "R", static_cast<int>(rng() % 6000),
              static_cast<int>(rng() % 3000), static_cast<int>(rng() % 300));
    login(-1, "Newest", 0, 0, 0);
    expectPositions({1, 5, 77, 600, 1040, 1041});
}

}  // namespace

namespace {
// Names that another writer put in the store, outside the login's filter, still make a
// top list that parses: quotes and backslashes escaped, UTF-8 kept, other bytes replaced.
TEST_F(ServerRanks, TopListsCarryAnyStoredNameAsJson) {
    for (int i = 0; i < 4; ++i) login(-1, "P" + std::to_string(i), 10 - i, 0, 5 - i);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE players SET uname = 'a\"b\\c' WHERE id = 1;"
                           "UPDATE players SET uname = 'K' || char(228) || 'se' WHERE id = 2;"
                           "UPDATE players SET uname = CAST(X'41FF0A42' AS TEXT) WHERE id = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto r = client().Get(("/index.php/Velmont/brindle_get_top/level_level_mode/100/3/" + std::string(kToken)).c_str());
    ASSERT_TRUE(r && r->status == 200);
    json top = json::parse(r->body);
    ASSERT_EQ(top["list"].size(), 4u);
    EXPECT_EQ(top["list"][0]["uname"], "a\"b\\c");
    EXPECT_EQ(top["list"][1]["uname"], "K\xc3\xa4se");
    EXPECT_EQ(top["list"][2]["uname"], "A\xef\xbf\xbd\nB");
    EXPECT_EQ(top["list"][3]["uname"], "P3");
    EXPECT_EQ(top["my_index"][0]["uname"], "A\xef\xbf\xbd\nB");
    EXPECT_EQ(top["my_index"][0]["position"], 3);
    EXPECT_EQ(top["list"][0].dump(), json({{"id", 1},
                                           {"uname", "a\"b\\c"},
                                           {"best_score_survival", 10},
                                           {"best_score_bomb", 0},
                                           {"score_level_mode", 0},
                                           {"level_level_mode", 5},
                                           {"position", 1}})
                                         .dump());
}
}  // namespace

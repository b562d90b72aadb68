// The leaderboard's stores held to one table of behaviour: the embedded SQLite store in a
// temporary folder and PostgreSQL in a private cluster of the test's own. And the ranks,
// in memory and in a private Redis, against the players ahead counted from the store.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "server/Daily.hpp"
#include "server/Ranks.hpp"
#include "server/Service.hpp"
#include "server/Store.hpp"
#include "StoreServices.hpp"

namespace {
using lbserver::Player;
using lbserver::Store;

Player P(long long id, const std::string& name, long long survival, long long bomb, long long levelScore,
         long long level) {
    Player p;
    p.id = id;
    p.uname = name;
    p.s[0] = survival;
    p.s[1] = bomb;
    p.s[2] = levelScore;
    p.s[3] = level;
    return p;
}

}  // namespace
namespace lbserver {
void PrintTo(const Player& p, std::ostream* os) {
    *os << "{" << p.id << " \"" << p.uname << "\" " << p.s[0] << " " << p.s[1] << " " << p.s[2] << " " << p.s[3] << "}";
}
}  // namespace lbserver
namespace {

class StoreConformance : public ::testing::TestWithParam<std::string> {
protected:
    TempDir data;
    std::unique_ptr<testservices::PrivatePostgres> pg;
    std::unique_ptr<Store> store;
    std::string address;
    void SetUp() override {
        if (GetParam() == "postgresql") {
            pg = std::make_unique<testservices::PrivatePostgres>();
            ASSERT_TRUE(pg->ok()) << pg->error;
            address = pg->address();
        }
        store = Open();
        ASSERT_TRUE(store);
    }
    std::unique_ptr<Store> Open() {
        std::string error;
        auto s = lbserver::OpenStore(address, data.path + "/made/here", error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    std::vector<Player> Commit(const std::vector<Player>& batch) {
        std::vector<Player> out;
        EXPECT_TRUE(store->Commit(batch, out));
        EXPECT_EQ(out.size(), batch.size());
        return out;
    }
};

TEST_P(StoreConformance, NewKnownAndUnknownPlayersInOneBatch) {
    auto a = Commit({P(-1, "Ann", 10, 0, 5, 2), P(-1, "Bob", 0, 7, 0, 1)});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_GT(a[0].id, 0);
    EXPECT_GT(a[1].id, a[0].id);
    EXPECT_EQ(a[0], P(a[0].id, "Ann", 10, 0, 5, 2));

    struct Case {
        const char* what;
        Player in;
        Player expected;  // id 0: a new id is expected
    } cases[] = {
        {"higher scores raise, lower keep, the name changes", P(a[0].id, "Anna", 20, 3, 1, 2),
         P(a[0].id, "Anna", 20, 3, 5, 2)},
        {"the same player again in the batch sees the first", P(a[0].id, "Anne", 15, 9, 6, 1),
         P(a[0].id, "Anne", 20, 9, 6, 2)},
        {"an unknown id is a new player", P(999999, "Cy", 1, 1, 1, 1), P(0, "Cy", 1, 1, 1, 1)},
        {"the largest scores are kept whole", P(a[1].id, "Bob", 2147483647, 2147483647, 2147483647, 2147483647),
         P(a[1].id, "Bob", 2147483647, 2147483647, 2147483647, 2147483647)},
        {"a name is a value, never SQL", P(-1, "x'); DROP TABLE players;--", 0, 0, 0, 0),
         P(0, "x'); DROP TABLE players;--", 0, 0, 0, 0)},
    };
    std::vector<Player> batch;
    for (auto& c : cases) batch.push_back(c.in);
    auto out = Commit(batch);
    ASSERT_EQ(out.size(), batch.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        Player want = cases[i].expected;
        if (want.id == 0) {
            EXPECT_GT(out[i].id, a[1].id) << cases[i].what;
            EXPECT_NE(out[i].id, 999999) << cases[i].what;
            want.id = out[i].id;
        }
        EXPECT_EQ(out[i], want) << cases[i].what;
        if (i != 0) {  // the first is raised again by the second
            EXPECT_EQ(store->Get(out[i].id), want) << cases[i].what;
        }
    }
    EXPECT_FALSE(store->Get(424242));
    EXPECT_FALSE(store->Get(-1));

    // Durable: a store opened again has them all, in id order.
    store.reset();
    store = Open();
    ASSERT_TRUE(store);
    std::vector<Player> all;
    ASSERT_TRUE(store->ForEach([&](const Player& p) { all.push_back(p); }));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& x, auto& y) { return x.id < y.id; }));
    EXPECT_EQ(all[0], P(a[0].id, "Anne", 20, 9, 6, 2));
}

TEST_P(StoreConformance, TopListsOrderByScoreThenId) {
    std::mt19937 rng(7);
    std::vector<Player> batch;
    for (int i = 0; i < 60; ++i)
        batch.push_back(P(-1, "P" + std::to_string(i), rng() % 6 * 10, rng() % 3, rng() % 100, rng() % 4));
    auto rows = Commit(batch);
    for (int member : {lbserver::kSurvival, lbserver::kBomb, lbserver::kLevel}) {
        auto expected = rows;
        std::sort(expected.begin(), expected.end(), [&](const Player& x, const Player& y) {
            return x.s[member] != y.s[member] ? x.s[member] > y.s[member] : x.id < y.id;
        });
        for (int n : {1, 17, 60, 100}) {
            std::vector<Player> top;
            ASSERT_TRUE(store->Top(member, n, top));
            ASSERT_EQ(top.size(), static_cast<std::size_t>(std::min(n, 60))) << member;
            for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i], expected[i]) << member << " " << i;
        }
    }
    std::vector<Player> none;
    EXPECT_FALSE(store->Top(lbserver::kLevelScore, 10, none));  // not a ranked list
}

TEST_P(StoreConformance, SeedAddsAfterTheLastPlayer) {
    auto first = Commit({P(-1, "Early", 1, 1, 1, 1)});
    std::string error;
    ASSERT_TRUE(store->Seed(500, 3, error)) << error;
    std::vector<Player> all;
    ASSERT_TRUE(store->ForEach([&](const Player& p) { all.push_back(p); }));
    ASSERT_EQ(all.size(), 501u);
    EXPECT_EQ(all[1].uname, "Player " + std::to_string(first[0].id + 1));
    EXPECT_EQ(all.back().uname, "Player " + std::to_string(first[0].id + 500));
    for (auto& p : all) {
        EXPECT_GE(p.s[3], 1);
        EXPECT_LE(p.s[3], 300);
    }
    // A new player after the seed gets an id after all of them.
    auto late = Commit({P(-1, "Late", 0, 0, 0, 0)});
    EXPECT_GT(late[0].id, all.back().id);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreConformance, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// The ranks against a count of the players ahead in the store, after a build, after
// commits, and (Redis) after the sets were emptied or put behind by hand.
class RanksConformance : public ::testing::TestWithParam<std::string> {
protected:
    TempDir data;
    std::unique_ptr<testservices::PrivateRedis> redis;
    std::unique_ptr<Store> store;
    std::unique_ptr<lbserver::Ranks> ranks;
    std::vector<Player> rows;
    void SetUp() override {
        std::string error;
        store = lbserver::OpenSqliteStore(data.path, error);
        ASSERT_TRUE(store) << error;
        if (GetParam() == "redis") {
            redis = std::make_unique<testservices::PrivateRedis>();
            ASSERT_TRUE(redis->ok()) << redis->error;
            ranks = lbserver::RedisRanks(redis->address(), error);
        } else ranks = lbserver::MemoryRanks();
        ASSERT_TRUE(ranks) << error;
    }
    void Add(int count, std::mt19937& rng, long long maxId) {
        std::vector<Player> batch, out;
        for (int i = 0; i < count; ++i)
            batch.push_back(P(maxId > 0 ? 1 + static_cast<long long>(rng() % maxId) : -1, "R", rng() % 50, rng() % 5, 0,
                              rng() % 7));
        ASSERT_TRUE(store->Commit(batch, out));
        ranks->Update(out);
    }
    void ExpectPositions() {
        std::vector<Player> all;
        ASSERT_TRUE(store->ForEach([&](const Player& p) { all.push_back(p); }));
        for (int member : {lbserver::kSurvival, lbserver::kBomb, lbserver::kLevel})
            for (const Player& me : all) {
                long long ahead = 0;
                for (const Player& o : all)
                    if (o.s[member] > me.s[member] || (o.s[member] == me.s[member] && o.id < me.id)) ++ahead;
                auto at = ranks->Position(member, me, *store);
                ASSERT_TRUE(at) << member;
                EXPECT_EQ(*at, ahead + 1) << "member " << member << " id " << me.id;
            }
    }
};

TEST_P(RanksConformance, PositionsMatchTheStore) {
    std::mt19937 rng(11);
    Add(80, rng, 0);
    std::string error;
    ASSERT_TRUE(ranks->Build(*store, error)) << error;
    ExpectPositions();
    Add(40, rng, 80);  // raised and lowered scores of known players
    Add(10, rng, 0);
    ExpectPositions();
    if (redis) {
        // Emptied (a restart without its data): built again from the store.
        redis->Cli("FLUSHALL");
        ExpectPositions();
        // Behind: writes that Redis refused (the sets lack them) are noticed and the sets
        // built again before the next rank.
        EXPECT_EQ(redis->Cli("ACL SETUSER default -zadd"), "OK");
        Add(20, rng, 90);
        EXPECT_EQ(redis->Cli("ACL SETUSER default +zadd"), "OK");
        ExpectPositions();
        // Ranks that cannot be reached answer none, and come back with Redis.
        redis->Kill();
        auto me = store->Get(1);
        ASSERT_TRUE(me);
        EXPECT_FALSE(ranks->Position(lbserver::kLevel, *me, *store));
        Add(5, rng, 80);  // writes while it is away
        ASSERT_TRUE(redis->Start()) << redis->error;
        ExpectPositions();
    }
}

// The version that kept top lists are checked against moves on with every commit the
// ranks are told of, as another process sharing them reads it.
TEST_P(RanksConformance, VersionMovesOnWithEveryCommit) {
    std::mt19937 rng(5);
    Add(10, rng, 0);
    std::string error;
    ASSERT_TRUE(ranks->Build(*store, error)) << error;
    auto other = redis ? lbserver::RedisRanks(redis->address(), error) : nullptr;
    lbserver::Ranks& reader = other ? *other : *ranks;
    long long before = reader.Version(*store);
    ASSERT_GE(before, 0);
    Add(3, rng, 10);
    long long after = reader.Version(*store);
    EXPECT_GT(after, before);
    Add(1, rng, 0);
    EXPECT_GT(reader.Version(*store), after);
}

INSTANTIATE_TEST_SUITE_P(Ranks, RanksConformance, ::testing::Values("memory", "redis"),
                         [](const auto& info) { return info.param; });

// A store whose commits can be made to fail, around a real one.
class FailingStore : public Store {
public:
    explicit FailingStore(Store& s) : s_(s) {}
    bool fail = false;
    std::string Describe() const override { return s_.Describe(); }
    std::optional<Player> Get(long long id) override { return s_.Get(id); }
    bool Top(int member, int n, std::vector<Player>& out) override { return s_.Top(member, n, out); }
    bool Commit(const std::vector<Player>& batch, std::vector<Player>& stored) override {
        return !fail && s_.Commit(batch, stored);
    }
    bool ForEach(const std::function<void(const Player&)>& each) override { return s_.ForEach(each); }
    bool Seed(int count, unsigned seed, std::string& error) override { return s_.Seed(count, seed, error); }

private:
    Store& s_;
};

// Redis is written while the store commits: a best the store did not keep (its commit
// failed, or the id was unknown and the player stored under a new one) is put right from
// the store before the writer is answered, and the ranks agree with the store after each.
TEST(GroupCommitRanks, RedisNeverKeepsABestTheStoreLacks) {
    TempDir data;
    std::string error;
    auto real = lbserver::OpenSqliteStore(data.path, error);
    ASSERT_TRUE(real) << error;
    testservices::PrivateRedis redis;
    ASSERT_TRUE(redis.ok()) << redis.error;
    auto ranks = lbserver::RedisRanks(redis.address(), error);
    ASSERT_TRUE(ranks) << error;
    std::vector<Player> out;
    ASSERT_TRUE(real->Commit({P(-1, "Ann", 10, 3, 0, 4), P(-1, "Bob", 20, 2, 0, 5), P(-1, "Cy", 15, 1, 0, 1)}, out));
    ASSERT_TRUE(ranks->Build(*real, error)) << error;
    FailingStore store(*real);
    auto expectRanks = [&](const std::string& what) {
        std::vector<Player> all;
        ASSERT_TRUE(real->ForEach([&](const Player& p) { all.push_back(p); }));
        for (int member : {lbserver::kSurvival, lbserver::kBomb, lbserver::kLevel})
            for (const Player& me : all) {
                long long ahead = 0;
                for (const Player& o : all)
                    if (o.s[member] > me.s[member] || (o.s[member] == me.s[member] && o.id < me.id)) ++ahead;
                EXPECT_EQ(ranks->Position(member, me, store), ahead + 1)
                    << what << ": member " << member << " id " << me.id;
            }
    };
    struct Case {
        const char* what;
        bool fail;
        Player in;
        bool stored;
    };
    const Case cases[] = {
        {"commit failed: Ann's 30 is not kept", true, P(1, "Ann", 30, 9, 0, 9), false},
        {"commit failed, lower than stored", true, P(2, "Bob", 1, 1, 0, 1), false},
        {"committed: Ann raised", false, P(1, "Ann", 25, 0, 0, 6), true},
        {"unknown id: stored as a new player", false, P(77, "Dee", 40, 8, 0, 8), true},
    };
    for (const Case& c : cases) {
        lbserver::GroupCommit commits(store, *ranks);
        store.fail = c.fail;
        auto got = commits.Write(c.in);
        store.fail = false;
        EXPECT_EQ(got.has_value(), c.stored) << c.what;
        expectRanks(c.what);
    }
    EXPECT_EQ(real->Get(1)->s[0], 25);
    EXPECT_EQ(redis.Cli("ZSCORE lb:rank:best_score_survival 0000000000000000077"), "")
        << "no member for the unknown id";
    // Once the commits are over, readers keep top lists again: the version can be told.
    long long version = -1;
    for (int i = 0; i < 100 && version < 0; ++i) {
        version = ranks->Version(store);
        if (version < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(version, 0);
}

// Server processes that start at the same moment on one fresh database each set its tables
// up (the players' and the daily games'): every one of them opens, none fails on a table
// that another is creating.
TEST(PostgresSetUp, ProcessesStartingAtOnceOnAFreshDatabaseAllOpen) {
    testservices::PrivatePostgres pg;
    ASSERT_TRUE(pg.ok()) << pg.error;
    constexpr int kRounds = 4, kProcesses = 6;
    for (int round = 0; round < kRounds; ++round) {
        const std::string db = "fresh" + std::to_string(round);
        {
            PGconn* c = PQconnectdb(pg.address().c_str());
            PGresult* r = PQexec(c, ("CREATE DATABASE " + db).c_str());
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
            PQclear(r);
            PQfinish(c);
        }
        std::string address = pg.address();
        address = address.substr(0, address.rfind('/') + 1) + db;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> kids;
        for (int i = 0; i < kProcesses; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char b;
                (void)!read(go[0], &b, 1);  // the end of the pipe: all start at once
                std::string error;
                bool ok = lbserver::OpenStore(address, "", error) && lbserver::OpenDailyStore(address, "", error);
                if (!ok) std::fprintf(stderr, "process %d: %s\n", i, error.c_str());
                _exit(ok ? 0 : 1);
            }
            kids.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : kids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
}

}  // namespace

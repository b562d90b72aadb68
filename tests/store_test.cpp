// The leaderboard's stores held to one table of behaviour: the embedded SQLite store in a
// temporary folder and PostgreSQL in a private cluster of the test's own. And the ranks,
// in memory and in a private Redis, against the players ahead counted from the store.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <thread>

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

// The stamp shared ranks are built at: the store's own (kept across opens, another store's
// differs), moved on only by a mark or a seed, never by a commit; a player looked up is
// told apart from a store that cannot say.
TEST_P(StoreConformance, RanksStampIsTheStoresOwnAndMovesOnlyWhenMarked) {
    const std::string first = store->RanksStamp();
    ASSERT_FALSE(first.empty());
    const std::string id = first.substr(0, first.rfind(':'));
    Commit({P(-1, "Ann", 1, 2, 3, 4)});
    EXPECT_EQ(store->RanksStamp(), first) << "a commit reaches the ranks itself";
    const std::string moved = store->MoveRanksStamp();
    EXPECT_EQ(moved.substr(0, moved.rfind(':')), id);
    EXPECT_NE(moved, first);
    EXPECT_EQ(store->RanksStamp(), moved);
    store.reset();
    store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->RanksStamp(), moved) << "kept across opens";
    std::string error;
    ASSERT_TRUE(store->Seed(3, 1, error)) << error;
    EXPECT_NE(store->RanksStamp(), moved) << "a seed writes players the ranks never saw";
    TempDir other;
    auto another = lbserver::OpenSqliteStore(other.path, error);
    ASSERT_TRUE(another) << error;
    const std::string theirs = another->RanksStamp();
    EXPECT_NE(theirs.substr(0, theirs.rfind(':')), id);

    std::optional<Player> found;
    EXPECT_TRUE(store->Find(1, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uname, "Ann");
    EXPECT_TRUE(store->Find(424242, found));
    EXPECT_FALSE(found);
    if (pg) {
        testservices::Halt(pg->pid, SIGINT);  // the store goes away
        pg->pid = -1;
        found = P(9, "x", 0, 0, 0, 0);
        EXPECT_FALSE(store->Find(1, found)) << "a store that cannot be read cannot tell";
        EXPECT_FALSE(found);
        EXPECT_EQ(store->RanksStamp(), "");
        EXPECT_EQ(store->MoveRanksStamp(), "");
    }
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

// Each player's rank in each list, as counted from `real`, read through `ranks` with
// `store`; the players in `first` are read before the others.
void ExpectRanksMatch(Store& real, lbserver::Ranks& ranks, Store& store, const std::string& what,
                      const std::vector<long long>& first = {}) {
    std::vector<Player> all;
    ASSERT_TRUE(real.ForEach([&](const Player& p) { all.push_back(p); }));
    std::stable_partition(all.begin(), all.end(),
                          [&](const Player& p) { return std::find(first.begin(), first.end(), p.id) != first.end(); });
    for (int member : {lbserver::kSurvival, lbserver::kBomb, lbserver::kLevel})
        for (const Player& me : all) {
            long long ahead = 0;
            for (const Player& o : all)
                if (o.s[member] > me.s[member] || (o.s[member] == me.s[member] && o.id < me.id)) ++ahead;
            EXPECT_EQ(ranks.Position(member, me, store), ahead + 1) << what << ": member " << member << " id " << me.id;
        }
}

// A store whose commits can be made to fail, or that can be taken away altogether, around
// a real one.
class FailingStore : public Store {
public:
    explicit FailingStore(Store& s) : s_(s) {}
    bool fail = false;
    bool down = false;  // nothing can be read or written
    std::string Describe() const override { return s_.Describe(); }
    std::optional<Player> Get(long long id) override { return down ? std::nullopt : s_.Get(id); }
    bool Find(long long id, std::optional<Player>& out) override {
        out.reset();
        return !down && s_.Find(id, out);
    }
    bool Top(int member, int n, std::vector<Player>& out) override { return !down && s_.Top(member, n, out); }
    bool Commit(const std::vector<Player>& batch, std::vector<Player>& stored) override {
        return !fail && !down && s_.Commit(batch, stored);
    }
    bool ForEach(const std::function<void(const Player&)>& each) override { return !down && s_.ForEach(each); }
    std::string RanksStamp() override { return down ? "" : s_.RanksStamp(); }
    std::string MoveRanksStamp() override { return down ? "" : s_.MoveRanksStamp(); }
    bool Seed(int count, unsigned seed, std::string& error) override { return s_.Seed(count, seed, error); }

private:
    Store& s_;
};

// Three players in a store of SQLite, their ranks built in a Redis of the test's own, and
// the store behind a FailingStore.
class GroupCommitRanks : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        real = lbserver::OpenSqliteStore(data.path, error);
        ASSERT_TRUE(real) << error;
        ASSERT_TRUE(redis.ok()) << redis.error;
        ranks = lbserver::RedisRanks(redis.address(), error);
        ASSERT_TRUE(ranks) << error;
        std::vector<Player> out;
        ASSERT_TRUE(
            real->Commit({P(-1, "Ann", 10, 3, 0, 4), P(-1, "Bob", 20, 2, 0, 5), P(-1, "Cy", 15, 1, 0, 1)}, out));
        ASSERT_TRUE(ranks->Build(*real, error)) << error;
        failing = std::make_unique<FailingStore>(*real);
    }
    TempDir data;
    std::unique_ptr<Store> real;
    testservices::PrivateRedis redis;
    std::unique_ptr<lbserver::Ranks> ranks;
    std::unique_ptr<FailingStore> failing;
};

// Redis is written while the store commits: a best the store did not keep (its commit
// failed, or the id was unknown and the player stored under a new one) is put right from
// the store before the writer is answered, and the ranks agree with the store after each.
TEST_F(GroupCommitRanks, RedisNeverKeepsABestTheStoreLacks) {
    FailingStore& store = *failing;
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
        ExpectRanksMatch(*real, *ranks, store, c.what);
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

// A correction that finds the store away cannot set the player from it: the player is
// taken out of the sets and the sets are marked to be built again, so that no other
// player's rank is off for want of it once the store is back (read first, before the
// player itself would put its own entry back).
TEST_F(GroupCommitRanks, AStoreAwayDuringACorrectionHasTheRanksBuiltAgain) {
    FailingStore& store = *failing;
    {
        lbserver::GroupCommit commits(store, *ranks);
        store.down = true;  // the commit fails, and so does the correction's read
        EXPECT_FALSE(commits.Write(P(3, "Cy", 30, 9, 0, 9)));
    }
    EXPECT_EQ(redis.Cli("ZSCORE lb:rank:best_score_survival 0000000000000000003"), "") << "no best the store lacks";
    EXPECT_EQ(redis.Cli("EXISTS lb:ready"), "0") << "marked to be built again";
    auto me = real->Get(1);
    ASSERT_TRUE(me);
    EXPECT_FALSE(ranks->Position(lbserver::kSurvival, *me, store)) << "no rank while the store cannot rebuild them";
    store.down = false;
    ExpectRanksMatch(*real, *ranks, store, "the store back", {1, 2});
}

// Shared ranks are built from the store only when they do not hold a complete build at
// the store's stamp: a server starting on a Redis that is current writes nothing to it.
TEST(RedisRanksBuild, OnlyWhenRedisIsEmptyOrBehindTheStore) {
    TempDir data, elsewhere;
    std::string error;
    auto store = lbserver::OpenSqliteStore(data.path, error);
    ASSERT_TRUE(store) << error;
    auto other = lbserver::OpenSqliteStore(elsewhere.path, error);
    ASSERT_TRUE(other) << error;
    std::vector<Player> out;
    ASSERT_TRUE(store->Commit({P(-1, "Ann", 10, 3, 0, 4), P(-1, "Bob", 20, 2, 0, 5), P(-1, "Cy", 15, 1, 0, 1)}, out));
    ASSERT_TRUE(other->Commit({P(-1, "Zed", 5, 5, 5, 5), P(-1, "Yo", 6, 6, 6, 6)}, out));
    testservices::PrivateRedis redis;
    ASSERT_TRUE(redis.ok()) << redis.error;
    auto start = [&](Store& s) {  // a server process starting
        auto ranks = lbserver::RedisRanks(redis.address(), error);
        EXPECT_TRUE(ranks && ranks->Build(s, error)) << error;
        return ranks ? ranks->Built() : std::string("none");
    };
    const std::string built3 = "built from the store (3 players)";
    struct Case {
        const char* what;
        std::function<void()> before;
        std::string expected;  // the start of Built()
    };
    const Case cases[] = {
        {"an empty Redis", [] {}, built3},
        {"Redis current: a restart", [] {}, "current with the store"},
        {"Redis restarted empty", [&] { redis.Cli("FLUSHALL"); }, built3},
        {"a write that missed Redis, marked in the store", [&] { store->MoveRanksStamp(); }, built3},
        {"the mark in Redis", [&] { redis.Cli("DEL lb:ready"); }, built3},
        {"Redis holding an older build", [&] { redis.Cli("SET lb:ready 1"); }, built3},
        {"current again", [] {}, "current with the store"},
    };
    for (const Case& c : cases) {
        c.before();
        const std::string version = redis.Cli("GET lb:version");
        const std::string got = start(*store);
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.what << ": " << got;
        if (c.expected == "current with the store") {
            EXPECT_EQ(redis.Cli("GET lb:version"), version) << c.what;
        }
        EXPECT_EQ(redis.Cli("GET lb:ready"), store->RanksStamp()) << c.what;
        EXPECT_EQ(redis.Cli("ZCARD lb:rank:best_score_survival"), "3") << c.what;
    }
    // Redis built from another store: its sets are emptied first, so only this one's
    // players rank.
    EXPECT_EQ(start(*other).substr(0, 32), "built from the store (2 players)");
    EXPECT_EQ(redis.Cli("ZCARD lb:rank:best_score_survival"), "2");
    auto ranks = lbserver::RedisRanks(redis.address(), error);
    ExpectRanksMatch(*other, *ranks, *other, "another store");
}

// A write that Redis refused is marked in the store's stamp as well as in Redis: a server
// started later (or running, within a second) builds the sets again even when the mark in
// Redis was lost.
TEST(RedisRanksBuild, AMissedWriteMovesTheStoresStampAndEveryServerBuildsAgain) {
    TempDir data;
    std::string error;
    auto store = lbserver::OpenSqliteStore(data.path, error);
    ASSERT_TRUE(store) << error;
    std::vector<Player> out;
    ASSERT_TRUE(store->Commit({P(-1, "Ann", 10, 3, 0, 4), P(-1, "Bob", 20, 2, 0, 5)}, out));
    testservices::PrivateRedis redis;
    ASSERT_TRUE(redis.ok()) << redis.error;
    auto writer = lbserver::RedisRanks(redis.address(), error);
    auto reader = lbserver::RedisRanks(redis.address(), error);  // another server process
    ASSERT_TRUE(writer && reader) << error;
    ASSERT_TRUE(writer->Build(*store, error)) << error;
    ASSERT_TRUE(reader->Build(*store, error)) << error;
    const std::string stamp = store->RanksStamp();
    {
        lbserver::GroupCommit commits(*store, *writer);
        EXPECT_EQ(redis.Cli("ACL SETUSER default -zadd"), "OK");
        auto got = commits.Write(P(1, "Ann", 30, 3, 0, 4));  // stored, never in Redis
        EXPECT_EQ(redis.Cli("ACL SETUSER default +zadd"), "OK");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->s[0], 30);
    }
    EXPECT_NE(store->RanksStamp(), stamp);
    EXPECT_EQ(redis.Cli("EXISTS lb:ready"), "0");
    // The mark in Redis lost (an old copy of its data, say): the store's stamp still tells.
    redis.Cli("SET lb:ready " + stamp);
    auto later = lbserver::RedisRanks(redis.address(), error);
    ASSERT_TRUE(later && later->Build(*store, error)) << error;
    EXPECT_EQ(later->Built().substr(0, 20), "built from the store");
    EXPECT_EQ(redis.Cli("GET lb:ready"), store->RanksStamp());
    ExpectRanksMatch(*store, *reader, *store, "the running reader");
    // A running server notices a stamp moved by another that could not reach Redis.
    const std::string moved = store->MoveRanksStamp();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto me = store->Get(2);
    ASSERT_TRUE(me);
    EXPECT_EQ(reader->Position(lbserver::kSurvival, *me, *store), 2);
    EXPECT_EQ(redis.Cli("GET lb:ready"), moved) << "built again at the moved stamp";
}

// An entry of lb:pending keeps readers from keeping top lists until it is taken out or
// lapses, by Redis's own clock (a process's clock is never compared with another's).
TEST(RedisRanksBuild, APendingCommitLapsesByRedissClock) {
    TempDir data;
    std::string error;
    auto store = lbserver::OpenSqliteStore(data.path, error);
    ASSERT_TRUE(store) << error;
    testservices::PrivateRedis redis;
    ASSERT_TRUE(redis.ok()) << redis.error;
    auto ranks = lbserver::RedisRanks(redis.address(), error);
    ASSERT_TRUE(ranks && ranks->Build(*store, error)) << error;
    ASSERT_GE(ranks->Version(*store), 0);
    auto redisMs = [&] {
        std::string t = redis.Cli("TIME");  // seconds and microseconds, a line each
        auto nl = t.find('\n');
        return std::stoll(t.substr(0, nl)) * 1000 + std::stoll(t.substr(nl + 1)) / 1000;
    };
    auto versionWithin = [&](int ms) {
        long long v = -1;
        for (int waited = 0; waited <= ms && v < 0; waited += 50) {
            v = ranks->Version(*store);
            if (v < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return v;
    };
    redis.Cli("ZADD lb:pending " + std::to_string(redisMs() + 60000) + " live");
    EXPECT_LT(versionWithin(1500), 0) << "a commit in flight";
    redis.Cli("ZREM lb:pending live");
    EXPECT_GE(versionWithin(0), 0);
    redis.Cli("ZADD lb:pending " + std::to_string(redisMs() - 1) + " lapsed");  // its process died
    EXPECT_GE(versionWithin(3000), 0) << "a lapsed entry is taken out";
    EXPECT_EQ(redis.Cli("ZCARD lb:pending"), "0");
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

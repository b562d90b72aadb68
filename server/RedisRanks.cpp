// The ranks in Redis, shared by every server process on the same store: per list a sorted
// set of the players' ids (zero-padded, so ties order by id) scored by minus their best,
// written with ZADD LT so that a set only ever moves a player up. Derived data only: the
// key "lb:ready" holds the store's stamp (Store::RanksStamp) once a build from the store
// is complete, and "lb:store" the id of the store the sets were built from. A server that
// finds "lb:ready" missing (Redis restarted empty, or a write that could not reach it) or
// at another stamp (the store moved it on after such a write) builds the sets again; a
// server that finds them current starts at once. A player read from the store whose set
// entry is missing or behind is put right before its rank is read. A submit's scores are
// sent ahead of its commit, so that Redis syncs while the store commits: until the commit
// is over, an entry of "lb:pending" tells every reader to keep no top list, since the
// version has moved on before the store has the rows. Each entry is scored by when it
// lapses (in case its process dies) on Redis's own clock, so the processes' clocks never
// meet.
#include <hiredis.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "server/Pool.hpp"
#include "server/Ranks.hpp"

namespace lbserver {
namespace {

constexpr int kConns = 32;  // a committer holds one through its commit, beside the readers
constexpr const char* kReady = "lb:ready";
constexpr const char* kStoreKey = "lb:store";
constexpr const char* kVersion = "lb:version";
constexpr const char* kPending = "lb:pending";
constexpr long long kPendingMs = 30000;    // a commit in flight longer than this is taken as over
constexpr long long kStampCheckMs = 1000;  // how often a process looks at the store's stamp
constexpr std::size_t kBuildChunk = 5000;  // players a round trip of a build
// The entries of lb:pending lapsed by Redis's clock taken out; with ARGV[1], an entry of
// that name added that lapses in ARGV[2] ms.
constexpr const char* kPendingScript =
    "local t = redis.call('TIME') local now = t[1] * 1000 + math.floor(t[2] / 1000) "
    "redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now) "
    "if ARGV[1] then redis.call('ZADD', KEYS[1], now + tonumber(ARGV[2]), ARGV[1]) end return 1";
const char* kKeys[4] = {"lb:rank:best_score_survival", "lb:rank:best_score_bomb", "", "lb:rank:level_level_mode"};
constexpr int kRanked[3] = {kSurvival, kBomb, kLevel};

struct Reply {
    redisReply* r = nullptr;
    ~Reply() {
        if (r) freeReplyObject(r);
    }
};

std::string memberOf(long long id) {
    char b[24];
    std::snprintf(b, sizeof b, "%019lld", id);
    return b;
}

struct Conn {
    redisContext* c = nullptr;
    ~Conn() {
        if (c) redisFree(c);
    }
};

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// The store's id in a stamp "ID:EPOCH".
std::string storeOf(const std::string& stamp) { return stamp.substr(0, stamp.rfind(':')); }
// Sends what was appended without waiting for a reply.
bool flush(redisContext* c) {
    int done = 0;
    while (!done)
        if (redisBufferWrite(c, &done) != REDIS_OK) return false;
    return true;
}

class Redis : public Ranks {
public:
    bool Parse(const std::string& address, std::string& error) {
        const std::string scheme = "redis://";
        std::string rest = address.substr(scheme.size());
        auto at = rest.rfind('@');
        if (at != std::string::npos) {
            std::string user = rest.substr(0, at);
            rest = rest.substr(at + 1);
            auto colon = user.find(':');
            password_ = colon == std::string::npos ? user : user.substr(colon + 1);
            username_ = colon == std::string::npos ? "" : user.substr(0, colon);
        }
        auto slash = rest.find('/');
        if (slash != std::string::npos) {
            std::string db = rest.substr(slash + 1);
            rest = rest.substr(0, slash);
            if (!db.empty()) {
                if (db.size() > 4 || db.find_first_not_of("0123456789") != std::string::npos) {
                    error = "--ranks: not a database number: " + db;
                    return false;
                }
                db_ = std::atoi(db.c_str());
            }
        }
        auto colon = rest.rfind(':');
        host_ = colon == std::string::npos ? rest : rest.substr(0, colon);
        std::string port = colon == std::string::npos ? "6379" : rest.substr(colon + 1);
        if (!host_.empty() && host_.front() == '[' && host_.back() == ']') host_ = host_.substr(1, host_.size() - 2);
        if (host_.empty() || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::atoi(port.c_str()) > 65535) {
            error = "--ranks: not a redis://HOST:PORT address";
            return false;
        }
        port_ = std::atoi(port.c_str());
        describe_ = "redis " + host_ + ":" + port + "/" + std::to_string(db_);
        for (int i = 0; i < kConns; ++i) conns_.Add(std::make_unique<Conn>());
        return true;
    }
    std::string Describe() const override { return describe_; }
    std::string Built() override {
        std::lock_guard<std::mutex> g(knownMu_);
        return built_;
    }

    bool Build(Store& store, std::string& error) override {
        auto k = conns_.Take();
        std::lock_guard<std::mutex> g(buildMu_);
        if (!connected(*k, error)) return false;
        return current(*k, store, error);
    }
    void Update(const std::vector<Player>& stored) override {
        auto k = conns_.Take();
        std::string error;
        if (!connected(*k, error) || !put(*k, stored)) {
            drop(*k);
            dirty_ = true;
        }
    }
    long long Version(Store& store) override {
        Mend(store);
        auto k = conns_.Take();
        std::string error;
        if (!connected(*k, error)) return -1;
        redisAppendCommand(k->c, "GET %s", kVersion);
        appendPending(*k);
        Reply v, pending;
        if (!get(*k, v) || !get(*k, pending)) {
            drop(*k);
            return -1;
        }
        return settled(*k, pending) ? versionOf(v) : -1;
    }
    std::optional<long long> Position(int member, const Player& p, Store& store, long long* version) override {
        if (version) *version = -1;
        if (member != kSurvival && member != kBomb && member != kLevel) return std::nullopt;
        Mend(store);
        lookAtStamp(store);
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto k = conns_.Take();
            std::string error;
            if (!connected(*k, error)) return std::nullopt;
            std::string m = memberOf(p.id);
            redisAppendCommand(k->c, "GET %s", kVersion);
            redisAppendCommand(k->c, "GET %s", kReady);
            redisAppendCommand(k->c, "ZSCORE %s %s", kKeys[member], m.c_str());
            redisAppendCommand(k->c, "ZRANK %s %s", kKeys[member], m.c_str());
            appendPending(*k);
            Reply seen, ready, score, rank, pending;
            if (!get(*k, seen) || !get(*k, ready) || !get(*k, score) || !get(*k, rank) || !get(*k, pending)) {
                drop(*k);
                continue;
            }
            if (version) *version = settled(*k, pending) ? versionOf(seen) : -1;
            if (!readyAt(ready, known())) {
                // Missing, or at a stamp this process does not know: built again unless
                // the store's stamp is the one Redis has (another process built them).
                std::lock_guard<std::mutex> g(buildMu_);
                if (!current(*k, store, error)) {
                    drop(*k);
                    return std::nullopt;
                }
                continue;
            }
            bool behind = score.r->type != REDIS_REPLY_STRING ||
                          std::strtod(score.r->str, nullptr) > -static_cast<double>(p.s[member]);
            if (behind) {
                if (!put(*k, {p})) {
                    drop(*k);
                    continue;
                }
                Reply again;
                again.r = static_cast<redisReply*>(redisCommand(k->c, "ZRANK %s %s", kKeys[member], m.c_str()));
                if (!again.r || again.r->type != REDIS_REPLY_INTEGER) {
                    drop(*k);
                    continue;
                }
                return again.r->integer + 1;
            }
            if (rank.r->type != REDIS_REPLY_INTEGER) {
                drop(*k);
                continue;
            }
            return rank.r->integer + 1;
        }
        return std::nullopt;
    }

    std::unique_ptr<Ahead> Send(const std::vector<Player>& submitted) override {
        auto a = std::make_unique<Sent>(this, conns_.Take());
        std::string error;
        Conn& k = *a->lease;
        if (!connected(k, error)) {
            drop(k);
            dirty_ = true;
            return nullptr;
        }
        a->token = std::to_string(getpid()) + ":" + std::to_string(++sent_);
        const std::string lapse = std::to_string(kPendingMs);
        redisAppendCommand(k.c, "EVAL %s 1 %s %s %s", kPendingScript, kPending, a->token.c_str(), lapse.c_str());
        for (const Player& p : submitted) {
            std::string m = memberOf(p.id);
            for (int mem : kRanked) redisAppendCommand(k.c, "ZADD %s LT %lld %s", kKeys[mem], -p.s[mem], m.c_str());
        }
        redisAppendCommand(k.c, "INCR %s", kVersion);  // last: a reader of the new version sees the entry
        a->replies = 2 + submitted.size() * 3;
        if (!flush(k.c)) {
            drop(k);
            dirty_ = true;
            return nullptr;
        }
        return a;
    }
    void Correct(const std::vector<long long>& ids, Store& store) override {
        bool unknown = false;
        {
            auto k = conns_.Take();
            std::string error;
            if (connected(*k, error) && setFromStore(*k, ids, store, unknown)) {
                if (unknown) dirty_ = true;  // a player the store could not tell of is out
                Mend(store);
                return;
            }
            drop(*k);
        }
        {
            std::lock_guard<std::mutex> g(mendMu_);
            uncorrected_.insert(uncorrected_.end(), ids.begin(), ids.end());
        }
        dirty_ = true;
        Mend(store);
    }
    void Mend(Store& store) override {
        if (!dirty_) return;
        std::lock_guard<std::mutex> g(mendMu_);
        if (!dirty_) return;
        // The store's stamp first: a mark that outlives this process and Redis's absence.
        if (!stampMoved_) {
            std::string stamp = store.MoveRanksStamp();
            if (!stamp.empty()) {
                stampMoved_ = true;
                setKnown(stamp);
            }
        }
        auto k = conns_.Take();
        std::string error;
        bool unknown = false;
        if (!connected(*k, error) || !setFromStore(*k, uncorrected_, store, unknown)) {
            drop(*k);
            return;
        }
        uncorrected_.clear();
        Reply d;
        d.r = static_cast<redisReply*>(redisCommand(k->c, "DEL %s", kReady));
        if (!d.r || d.r->type == REDIS_REPLY_ERROR) {
            drop(*k);
            return;
        }
        stampMoved_ = false;
        dirty_ = false;
    }

private:
    struct Sent : Ahead {
        Sent(Redis* o, Pool<Conn>::Lease l) : owner(o), lease(std::move(l)) {}
        ~Sent() override {
            if (released && ok) {
                Reply r;
                if (!get(*lease, r)) drop(*lease);
            }
        }
        bool Wait() override {
            for (std::size_t i = 0; i < replies && ok; ++i) {
                Reply r;
                if (!get(*lease, r)) ok = false;
            }
            if (!ok) {
                drop(*lease);
                owner->dirty_ = true;
            }
            return ok;
        }
        void Release() override {
            released = true;
            std::string error;
            if (!ok && !owner->connected(*lease, error)) return;
            ok = true;
            redisAppendCommand(lease->c, "ZREM %s %s", kPending, token.c_str());
            if (!flush(lease->c)) {
                ok = false;
                drop(*lease);
            }
        }
        Redis* owner;
        Pool<Conn>::Lease lease;
        std::string token;
        std::size_t replies = 0;
        bool ok = true, released = false;
    };
    // The entries of lb:pending; a reader that finds some takes out the lapsed ones, at
    // most once a second a process (a writer does at every submit).
    static void appendPending(Conn& k) { redisAppendCommand(k.c, "ZCARD %s", kPending); }
    bool settled(Conn& k, const Reply& pending) {
        if (!pending.r || pending.r->type != REDIS_REPLY_INTEGER) return false;
        if (pending.r->integer == 0) return true;
        long long due = nextLapseLook_.load();
        const long long now = steadyMs();
        if (now >= due && nextLapseLook_.compare_exchange_strong(due, now + kStampCheckMs)) {
            Reply r;
            r.r = static_cast<redisReply*>(redisCommand(k.c, "EVAL %s 1 %s", kPendingScript, kPending));
        }
        return false;
    }
    // Each of `ids` set to the store's bests (lowered if need be), or taken out when the
    // store has no such player or cannot tell (`unknown` then), the version moved on: one
    // round trip. False when Redis did not take it.
    static bool setFromStore(Conn& k, const std::vector<long long>& ids, Store& store, bool& unknown) {
        for (long long id : ids) {
            std::string m = memberOf(id);
            std::optional<Player> p;
            if (!store.Find(id, p)) {
                unknown = true;
                p.reset();
            }
            for (int mem : kRanked) {
                if (p) redisAppendCommand(k.c, "ZADD %s %lld %s", kKeys[mem], -p->s[mem], m.c_str());
                else redisAppendCommand(k.c, "ZREM %s %s", kKeys[mem], m.c_str());
            }
        }
        redisAppendCommand(k.c, "INCR %s", kVersion);
        bool ok = true;
        for (std::size_t i = 0; i < ids.size() * 3 + 1; ++i) {
            Reply r;
            if (!get(k, r)) ok = false;
            if (!r.r) return false;
        }
        return ok;
    }
    std::string known() {
        std::lock_guard<std::mutex> g(knownMu_);
        return known_;
    }
    void setKnown(const std::string& stamp) {
        std::lock_guard<std::mutex> g(knownMu_);
        known_ = stamp;
    }
    // lb:ready at `stamp` (a stamp this process knows).
    static bool readyAt(const Reply& ready, const std::string& stamp) {
        return !stamp.empty() && ready.r && ready.r->type == REDIS_REPLY_STRING &&
               std::string(ready.r->str, ready.r->len) == stamp;
    }
    // At most once a second, the store's stamp as it is now: another process that moved it
    // on has every process build the sets again, even if it could not say so in Redis.
    void lookAtStamp(Store& store) {
        long long due = nextStampLook_.load();
        const long long now = steadyMs();
        if (now < due || !nextStampLook_.compare_exchange_strong(due, now + kStampCheckMs)) return;
        std::string stamp = store.RanksStamp();
        if (!stamp.empty()) setKnown(stamp);
    }
    // With buildMu_ held: the sets made current with the store. Nothing is written when
    // lb:ready holds the store's stamp; else the sets are built (emptied first when they
    // were built from another store) and lb:ready set to the stamp the build began at, the
    // build done again if the stamp moved on meanwhile.
    bool current(Conn& k, Store& store, std::string& error) {
        for (int round = 0; round < 3; ++round) {
            std::string stamp = store.RanksStamp();
            if (stamp.empty()) {
                error = "cannot read the ranks' stamp from " + store.Describe();
                return false;
            }
            Reply ready, from;
            redisAppendCommand(k.c, "GET %s", kReady);
            redisAppendCommand(k.c, "GET %s", kStoreKey);
            if (!get(k, ready) || !get(k, from)) {
                error = "cannot read " + describe_;
                return false;
            }
            if (readyAt(ready, stamp)) {
                setKnown(stamp);
                if (round == 0) setBuilt("current with the store");
                return true;
            }
            const std::string id = storeOf(stamp);
            if (from.r->type == REDIS_REPLY_STRING && std::string(from.r->str, from.r->len) != id) {
                Reply d;
                d.r = static_cast<redisReply*>(
                    redisCommand(k.c, "DEL %s %s %s %s", kReady, kKeys[kSurvival], kKeys[kBomb], kKeys[kLevel]));
                if (!d.r || d.r->type == REDIS_REPLY_ERROR) {
                    error = "cannot write the ranks to " + describe_;
                    return false;
                }
            }
            Reply setStore;
            setStore.r = static_cast<redisReply*>(redisCommand(k.c, "SET %s %s", kStoreKey, id.c_str()));
            if (!setStore.r || setStore.r->type == REDIS_REPLY_ERROR || !buildWith(k, store, error)) return false;
            if (store.RanksStamp() != stamp) continue;  // a write missed meanwhile: again
            Reply s;
            s.r = static_cast<redisReply*>(redisCommand(k.c, "SET %s %s", kReady, stamp.c_str()));
            if (!s.r || s.r->type == REDIS_REPLY_ERROR) {
                error = "cannot write the ranks to " + describe_;
                return false;
            }
            setKnown(stamp);
            return true;
        }
        error = "the ranks' stamp of " + store.Describe() + " kept moving during the build";
        return false;
    }

    bool connected(Conn& k, std::string& error) {
        if (k.c && !k.c->err) return true;
        drop(k);
        timeval tv{2, 0};
        k.c = redisConnectWithTimeout(host_.c_str(), port_, tv);
        if (!k.c || k.c->err) {
            error = "cannot reach " + describe_ + ": " + (k.c ? k.c->errstr : "out of memory");
            drop(k);
            return false;
        }
        timeval io{5, 0};
        redisSetTimeout(k.c, io);
        if (!password_.empty()) {
            Reply a;
            a.r = static_cast<redisReply*>(username_.empty()
                                               ? redisCommand(k.c, "AUTH %s", password_.c_str())
                                               : redisCommand(k.c, "AUTH %s %s", username_.c_str(), password_.c_str()));
            if (!a.r || a.r->type == REDIS_REPLY_ERROR) {
                error = "cannot log in to " + describe_ + ": " + (a.r ? a.r->str : "no reply");
                drop(k);
                return false;
            }
        }
        if (db_ != 0) {
            Reply s;
            s.r = static_cast<redisReply*>(redisCommand(k.c, "SELECT %d", db_));
            if (!s.r || s.r->type == REDIS_REPLY_ERROR) {
                error = "cannot select database " + std::to_string(db_) + " of " + describe_;
                drop(k);
                return false;
            }
        }
        return true;
    }
    static void drop(Conn& k) {
        if (k.c) redisFree(k.c);
        k.c = nullptr;
    }
    static long long versionOf(const Reply& v) {
        if (!v.r || v.r->type != REDIS_REPLY_STRING) return -1;
        return std::strtoll(v.r->str, nullptr, 10);
    }
    static bool get(Conn& k, Reply& out) {
        void* r = nullptr;
        if (redisGetReply(k.c, &r) != REDIS_OK || !r) return false;
        out.r = static_cast<redisReply*>(r);
        return out.r->type != REDIS_REPLY_ERROR;
    }
    // ZADD LT of every ranked member of each row, and the version moved on, in one round
    // trip: the top lists kept at the last version are read again.
    static bool put(Conn& k, const std::vector<Player>& rows) {
        for (const Player& p : rows) {
            std::string m = memberOf(p.id);
            for (int mem : kRanked) redisAppendCommand(k.c, "ZADD %s LT %lld %s", kKeys[mem], -p.s[mem], m.c_str());
        }
        redisAppendCommand(k.c, "INCR %s", kVersion);
        bool ok = true;
        for (std::size_t i = 0; i < rows.size() * 3 + 1; ++i) {
            Reply r;
            if (!get(k, r)) ok = false;
            if (!r.r && !ok) return false;
        }
        return ok;
    }
    // Every player of the store into the sets, a chunk a round trip: per list one ZADD LT
    // of the chunk's players, and the version moved on.
    bool buildWith(Conn& k, Store& store, std::string& error) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<Player> chunk;
        chunk.reserve(kBuildChunk);
        long long players = 0;
        bool ok = true;
        auto send = [&] {  // an empty chunk moves the version on alone
            std::vector<std::string> args;
            args.reserve(3 + 2 * chunk.size());
            const int lists = chunk.empty() ? 0 : 3;
            for (int l = 0; l < lists; ++l) {
                const int mem = kRanked[l];
                args.assign({"ZADD", kKeys[mem], "LT"});
                for (const Player& p : chunk) {
                    args.push_back(std::to_string(-p.s[mem]));
                    args.push_back(memberOf(p.id));
                }
                std::vector<const char*> argv;
                std::vector<std::size_t> lens;
                for (const std::string& a : args) {
                    argv.push_back(a.data());
                    lens.push_back(a.size());
                }
                redisAppendCommandArgv(k.c, static_cast<int>(argv.size()), argv.data(), lens.data());
            }
            redisAppendCommand(k.c, "INCR %s", kVersion);
            bool fine = true;
            for (int i = 0; i <= lists; ++i) {
                Reply r;
                if (!get(k, r)) fine = false;
                if (!r.r) return false;
            }
            players += static_cast<long long>(chunk.size());
            chunk.clear();
            return fine;
        };
        bool read = store.ForEach([&](const Player& p) {
            if (!ok) return;
            chunk.push_back(p);
            if (chunk.size() == kBuildChunk) ok = send();
        });
        if (!read) {
            error = "cannot read the players from " + store.Describe();
            return false;
        }
        if (!ok || !send()) {
            error = "cannot write the ranks to " + describe_;
            return false;
        }
        char line[96];
        std::snprintf(line, sizeof line, "built from the store (%lld players) in %.1f s", players,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        setBuilt(line);
        return true;
    }
    void setBuilt(const std::string& what) {
        std::lock_guard<std::mutex> g(knownMu_);
        built_ = what;
    }
    std::string host_, username_, password_, describe_;
    int port_ = 6379, db_ = 0;
    Pool<Conn> conns_;
    std::mutex buildMu_;
    std::mutex knownMu_;
    std::string known_;  // the store's stamp as this process last saw it
    std::string built_;  // what the last Build did
    std::atomic<long long> nextStampLook_{0};
    std::atomic<long long> nextLapseLook_{0};
    std::mutex mendMu_;  // held while a missed write is marked
    std::vector<long long> uncorrected_;
    bool stampMoved_ = false;
    std::atomic<bool> dirty_{false};
    std::atomic<unsigned long long> sent_{0};
};

}  // namespace

std::unique_ptr<Ranks> RedisRanks(const std::string& address, std::string& error) {
    if (address.rfind("redis://", 0) != 0) {
        error = "--ranks: not a redis://HOST:PORT address";
        return nullptr;
    }
    auto r = std::make_unique<Redis>();
    if (!r->Parse(address, error)) return nullptr;
    return r;
}

}  // namespace lbserver

// The ranks in Redis, shared by every server process on the same store: per list a sorted
// set of the players' ids (zero-padded, so ties order by id) scored by minus their best,
// written with ZADD LT so that a set only ever moves a player up. Derived data only: the
// key "lb:ready" is set once a build from the store is complete; a server that finds it
// missing (Redis restarted empty, or a write that could not reach it) builds the sets
// again from the store, and a player read from the store whose set entry is missing or
// behind is put right before its rank is read. A submit's scores are sent ahead of its
// commit, so that Redis syncs while the store commits: until the commit is over, an entry
// of "lb:pending" (scored by when it lapses, in case its process dies) tells every reader
// to keep no top list, since the version has moved on before the store has the rows.
#include <hiredis.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "server/Pool.hpp"
#include "server/Ranks.hpp"

namespace lbserver {
namespace {

constexpr int kConns = 32;  // a committer holds one through its commit, beside the readers
constexpr const char* kReady = "lb:ready";
constexpr const char* kVersion = "lb:version";
constexpr const char* kPending = "lb:pending";
constexpr long long kPendingMs = 30000;  // a commit in flight longer than this is taken as over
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

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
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

    bool Build(Store& store, std::string& error) override {
        auto k = conns_.Take();
        std::lock_guard<std::mutex> g(buildMu_);
        if (!connected(*k, error)) return false;
        return buildWith(*k, store, error);
    }
    void Update(const std::vector<Player>& stored) override {
        auto k = conns_.Take();
        std::string error;
        if (!connected(*k, error) || !put(*k, stored)) {
            drop(*k);
            dirty_ = true;
        }
    }
    long long Version(Store&) override {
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
        return settled(pending) ? versionOf(v) : -1;
    }
    std::optional<long long> Position(int member, const Player& p, Store& store, long long* version) override {
        if (version) *version = -1;
        if (member != kSurvival && member != kBomb && member != kLevel) return std::nullopt;
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto k = conns_.Take();
            std::string error;
            if (!connected(*k, error)) return std::nullopt;
            if (dirty_.exchange(false)) {
                // A write did not reach the sets: every server builds them again.
                Reply d;
                d.r = static_cast<redisReply*>(redisCommand(k->c, "DEL %s", kReady));
                if (!d.r) {
                    dirty_ = true;
                    drop(*k);
                    continue;
                }
            }
            std::string m = memberOf(p.id);
            redisAppendCommand(k->c, "GET %s", kVersion);
            redisAppendCommand(k->c, "EXISTS %s", kReady);
            redisAppendCommand(k->c, "ZSCORE %s %s", kKeys[member], m.c_str());
            redisAppendCommand(k->c, "ZRANK %s %s", kKeys[member], m.c_str());
            appendPending(*k);
            Reply seen, ready, score, rank, pending;
            if (!get(*k, seen) || !get(*k, ready) || !get(*k, score) || !get(*k, rank) || !get(*k, pending) ||
                ready.r->type != REDIS_REPLY_INTEGER) {
                drop(*k);
                continue;
            }
            if (version) *version = settled(pending) ? versionOf(seen) : -1;
            if (ready.r->integer == 0) {
                std::lock_guard<std::mutex> g(buildMu_);
                Reply still;  // another thread may have built them meanwhile
                still.r = static_cast<redisReply*>(redisCommand(k->c, "EXISTS %s", kReady));
                if (!still.r || still.r->type != REDIS_REPLY_INTEGER) {
                    drop(*k);
                    continue;
                }
                if (still.r->integer == 0 && !buildWith(*k, store, error)) {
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
        const long long now = nowMs();
        redisAppendCommand(k.c, "ZREMRANGEBYSCORE %s -inf %lld", kPending, now);
        redisAppendCommand(k.c, "ZADD %s %lld %s", kPending, now + kPendingMs, a->token.c_str());
        for (const Player& p : submitted) {
            std::string m = memberOf(p.id);
            for (int mem : kRanked) redisAppendCommand(k.c, "ZADD %s LT %lld %s", kKeys[mem], -p.s[mem], m.c_str());
        }
        redisAppendCommand(k.c, "INCR %s", kVersion);  // last: a reader of the new version sees the entry
        a->replies = 3 + submitted.size() * 3;
        if (!flush(k.c)) {
            drop(k);
            dirty_ = true;
            return nullptr;
        }
        return a;
    }
    void Correct(const std::vector<long long>& ids, Store& store) override {
        auto k = conns_.Take();
        std::string error;
        if (!connected(*k, error)) {
            dirty_ = true;
            return;
        }
        for (long long id : ids) {
            std::string m = memberOf(id);
            std::optional<Player> p = store.Get(id);
            for (int mem : kRanked) {
                if (p) redisAppendCommand(k->c, "ZADD %s %lld %s", kKeys[mem], -p->s[mem], m.c_str());
                else redisAppendCommand(k->c, "ZREM %s %s", kKeys[mem], m.c_str());
            }
        }
        redisAppendCommand(k->c, "INCR %s", kVersion);
        bool ok = true;
        for (std::size_t i = 0; i < ids.size() * 3 + 1; ++i) {
            Reply r;
            if (!get(*k, r)) ok = false;
            if (!r.r) break;
        }
        if (!ok) {
            drop(*k);
            dirty_ = true;
        }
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
    static void appendPending(Conn& k) { redisAppendCommand(k.c, "ZCOUNT %s %lld +inf", kPending, nowMs()); }
    // No commit in flight that was sent ahead.
    static bool settled(const Reply& pending) {
        return pending.r && pending.r->type == REDIS_REPLY_INTEGER && pending.r->integer == 0;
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
    bool buildWith(Conn& k, Store& store, std::string& error) {
        std::vector<Player> chunk;
        bool ok = true;
        bool read = store.ForEach([&](const Player& p) {
            if (!ok) return;
            chunk.push_back(p);
            if (chunk.size() == 1000) {
                ok = put(k, chunk);
                chunk.clear();
            }
        });
        if (!read) {
            error = "cannot read the players from " + store.Describe();
            return false;
        }
        ok = ok && put(k, chunk);
        Reply s;
        if (ok) s.r = static_cast<redisReply*>(redisCommand(k.c, "SET %s 1", kReady));
        if (!ok || !s.r || s.r->type == REDIS_REPLY_ERROR) {
            error = "cannot write the ranks to " + describe_;
            return false;
        }
        return true;
    }
    std::string host_, username_, password_, describe_;
    int port_ = 6379, db_ = 0;
    Pool<Conn> conns_;
    std::mutex buildMu_;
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

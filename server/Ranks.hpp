// Where each player stands in each ranked list (Time, Blast, Level): derived data, built
// from the store and kept in step with its commits. In this process's memory (the default
// for one process), or in Redis sorted sets shared by several processes. A rank is only
// ever read from here; the store alone holds the bests.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Store.hpp"

namespace lbserver {

class Ranks {
public:
    virtual ~Ranks() = default;
    virtual std::string Describe() const = 0;
    // Made to hold what the store holds: built from it (in memory: always; shared ranks:
    // unless they hold a complete build at the store's RanksStamp, as after a restart of
    // the server with Redis current).
    virtual bool Build(Store& store, std::string& error) = 0;
    // What the last Build did, for the start's log line ("built from the store (N players)
    // in S s", "current with the store"); empty when it says nothing.
    virtual std::string Built() { return {}; }
    // The rows of a commit, as the store now has them.
    virtual void Update(const std::vector<Player>& stored) = 0;

    // A write of the ranks sent ahead of its commit, so that the ranks make it durable
    // while the store commits.
    class Ahead {
    public:
        virtual ~Ahead() = default;
        // True once the write is durable in the ranks.
        virtual bool Wait() = 0;
        // The commit is over (and anything it failed put right with Correct): readers may
        // keep what they read from the store again.
        virtual void Release() = 0;
    };
    // The scores of a batch of known players (ids > 0) not yet committed, sent without
    // waiting: each best raised to the submitted one, never lowered. Until Release, no
    // reader keeps a top list at the version this moves to. Null when these ranks are
    // only written after a commit (in memory: no round trip to save) or cannot be reached.
    virtual std::unique_ptr<Ahead> Send(const std::vector<Player>&) { return nullptr; }
    // After an Ahead whose commit failed or stored a record under another id: each of
    // `ids` set to the bests the store has now (lowered if need be), or taken out when the
    // store has no such player or cannot tell (a rank read puts it back from the store).
    virtual void Correct(const std::vector<long long>&, Store&) {}
    // A write that did not reach the ranks (they were away, or refused it) is marked, in
    // the store's stamp and in the ranks, as soon as each can be written: every server
    // then builds them again. Cheap when there is nothing to mark.
    virtual void Mend(Store&) {}
    // 1 + the players ahead of `p` (a row read from the store) by `member`: a higher
    // score, or the same and a lower id. None when it cannot be told.
    // With `version` (when given): the ranks' version as of this read, -1 when unknown.
    virtual std::optional<long long> Position(int member, const Player& p, Store& store,
                                              long long* version = nullptr) = 0;
    // A number that changes with every commit the ranks are told of and every build (in
    // every process sharing them): what was read from the store at one version may be
    // kept until it changes. -1 when it cannot be told.
    virtual long long Version(Store& store) = 0;
};

std::unique_ptr<Ranks> MemoryRanks();
// "redis://HOST:PORT" (an optional "/DB" after it). Null with `error` when the address is
// bad; the connection itself is made when first needed and made again after a loss.
std::unique_ptr<Ranks> RedisRanks(const std::string& address, std::string& error);

}  // namespace lbserver

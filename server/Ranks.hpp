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
    // Everything again from the store.
    virtual bool Build(Store& store, std::string& error) = 0;
    // The rows of a commit, as the store now has them.
    virtual void Update(const std::vector<Player>& stored) = 0;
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

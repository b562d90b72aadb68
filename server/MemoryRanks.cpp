// The ranks in this process's memory: per list an order-statistics tree of (-score, id),
// so the players ahead of one are counted in logarithmic time (counting them in SQL steps
// every index entry ahead). Built again whenever another writer changed the store.
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <array>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "server/Ranks.hpp"

namespace lbserver {
namespace {

class Memory : public Ranks {
public:
    std::string Describe() const override { return "memory"; }
    bool Build(Store& store, std::string& error) override {
        std::unique_lock<std::shared_mutex> g(mu_);
        return buildLocked(store, error);
    }
    void Update(const std::vector<Player>& stored) override {
        std::unique_lock<std::shared_mutex> g(mu_);
        for (const Player& p : stored) put(p);
        ++version_;
    }
    std::optional<long long> Position(int member, const Player& p, Store& store, long long* version) override {
        if (member != kSurvival && member != kBomb && member != kLevel) return std::nullopt;
        fresh(store);
        std::shared_lock<std::shared_mutex> g(mu_);
        if (version) *version = built_ ? version_ : -1;
        if (!built_) return std::nullopt;
        return static_cast<long long>(trees_[member].order_of_key({-p.s[member], p.id})) + 1;
    }
    long long Version(Store& store) override {
        fresh(store);
        std::shared_lock<std::shared_mutex> g(mu_);
        return built_ ? version_ : -1;
    }

private:
    static constexpr int kRanked[3] = {kSurvival, kBomb, kLevel};
    using Key = std::pair<long long, long long>;
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    // Built again when another writer changed the store.
    void fresh(Store& store) {
        if (!store.ChangedElsewhere()) return;
        std::unique_lock<std::shared_mutex> g(mu_);
        std::string error;
        buildLocked(store, error);
    }
    bool buildLocked(Store& store, std::string& error) {
        ++version_;
        for (auto& t : trees_) t.clear();
        known_.clear();
        built_ = store.ForEach([&](const Player& p) { put(p); });
        if (!built_) error = "cannot read the players from " + store.Describe();
        return built_;
    }
    // A best only goes up: the rows of commits that finished out of order keep the higher.
    void put(const Player& p) {
        auto [it, fresh] = known_.try_emplace(p.id);
        for (int m : kRanked) {
            long long& held = it->second[static_cast<std::size_t>(m)];
            if (!fresh && held >= p.s[m]) continue;
            if (!fresh) trees_[m].erase({-held, p.id});
            trees_[m].insert({-p.s[m], p.id});
            held = p.s[m];
        }
    }
    std::shared_mutex mu_;
    Tree trees_[4];
    std::unordered_map<long long, std::array<long long, 4>> known_;
    bool built_ = false;
    long long version_ = 0;
};

}  // namespace

std::unique_ptr<Ranks> MemoryRanks() { return std::make_unique<Memory>(); }

}  // namespace lbserver

// Fuzz target: the leaderboard server's request handling in this process. The bytes are
// what a client sent on one connection: the HTTP front's parser takes requests off them
// one by one, within its bounds, and each request goes through the protocol's handler to
// the embedded store (in a temporary folder) and the ranks in memory, and its reply is
// formatted. Nothing may crash, and every reply must be JSON.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/Http.hpp"
#include "server/Ranks.hpp"
#include "server/Service.hpp"
#include "server/Store.hpp"

namespace {
struct World {
    std::unique_ptr<lbserver::Store> store;
    std::unique_ptr<lbserver::Ranks> ranks;
    std::unique_ptr<lbserver::Service> service;
    World() {
        // On a memory-backed folder where there is one: each login is a synced commit.
        char t[] = "/dev/shm/blockpuzzle-fuzz-server-XXXXXX";
        char u[] = "/tmp/blockpuzzle-fuzz-server-XXXXXX";
        const char* dir = mkdtemp(t);
        if (!dir) dir = mkdtemp(u);
        std::string error;
        store = lbserver::OpenSqliteStore(dir ? dir : "/tmp", error);
        if (!store) std::abort();
        ranks = lbserver::MemoryRanks();
        if (!ranks->Build(*store, error)) std::abort();
        service = std::make_unique<lbserver::Service>(*store, *ranks, "Fz7Token", [] { return 1700000000LL; });
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    lbserver::HttpLimits limits;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < 16 && !in.empty(); ++n) {
        lbserver::Parsed p = lbserver::ParseRequest(in, limits);
        if (p.state == lbserver::Parsed::kNeedMore) break;
        if (p.state == lbserver::Parsed::kBad) {
            if (p.status < 400 || p.status > 599) std::abort();
            break;
        }
        if (p.consumed == 0 || p.consumed > in.size()) std::abort();
        lbserver::Response r = world.service->Handle(p.req);
        if (nlohmann::json::parse(r.body, nullptr, false).is_discarded()) std::abort();
        std::string bytes = lbserver::FormatResponse(r, p.keepAlive);
        if (bytes.rfind("HTTP/1.1 ", 0) != 0) std::abort();
        in.remove_prefix(p.consumed);
    }
    return 0;
}

#include "server/Server.hpp"

// Replies wait in the kernel's queue, not in a dropped SYN: many clients connect at once.
#define CPPHTTPLIB_LISTEN_BACKLOG 1024
#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "server/Ranks.hpp"
#include "server/Service.hpp"
#include "server/Store.hpp"

namespace lbserver {
namespace {
std::atomic<httplib::Server*> g_server{nullptr};

std::unique_ptr<Ranks> openRanks(const std::string& address, std::string& error) {
    if (address.empty() || address == "memory") return MemoryRanks();
    return RedisRanks(address, error);
}
}  // namespace

bool Run(const Config& c, std::function<void(int)> listening, std::string& error,
         std::function<void(const std::string&)> started) {
    auto store = OpenStore(c.store, c.dataDir, error);
    if (!store) return false;
    auto ranks = openRanks(c.ranks, error);
    if (!ranks || !ranks->Build(*store, error)) return false;
    Service service(*store, *ranks, c.token, c.now);

    httplib::Server svr;
    unsigned cores = std::thread::hardware_concurrency();
    std::size_t threads = std::max<std::size_t>(32, 4 * static_cast<std::size_t>(cores ? cores : 2));
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    svr.set_payload_max_length(kMaxBody);
    svr.set_read_timeout(5, 0);
    svr.set_write_timeout(5, 0);
    svr.set_keep_alive_max_count(1000);
    svr.set_keep_alive_timeout(5);
    // Headers and body go out as written: with Nagle on, a reply's second write waited for
    // the client's delayed ACK, some 40 ms a request on the loopback.
    svr.set_tcp_nodelay(true);
    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        Response r = service.Handle(Request{req.method, req.path, req.body});
        res.status = r.status;
        res.set_content(r.body, "application/json");
    };
    for (auto reg : {&httplib::Server::Get, &httplib::Server::Post, &httplib::Server::Put, &httplib::Server::Delete,
                     &httplib::Server::Patch, &httplib::Server::Options})
        (svr.*reg)(".*", handle);

    int port = c.port;
    if (port == 0) port = svr.bind_to_any_port(c.bind);
    else if (!svr.bind_to_port(c.bind, port)) port = -1;
    if (port <= 0) {
        error = "cannot listen on " + c.bind + ":" + std::to_string(c.port);
        return false;
    }
    if (started) started("store " + store->Describe() + ", ranks " + ranks->Describe());
    g_server = &svr;
    if (listening) listening(port);
    bool ok = svr.listen_after_bind();
    g_server = nullptr;
    if (!ok) {
        error = "listening on " + c.bind + ":" + std::to_string(port) + " failed";
        return false;
    }
    return true;
}

bool SeedPlayers(const std::string& dataDir, int count, unsigned seed, std::string& error, const std::string& store) {
    auto s = OpenStore(store, dataDir, error);
    return s && s->Seed(count, seed, error);
}

void Stop() {
    if (httplib::Server* s = g_server.load()) s->stop();
}

}  // namespace lbserver

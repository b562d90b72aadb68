// The game's protocol on top of a store and its ranks, apart from any socket: a request
// (method, path, body) in, a status and a JSON body out. Every request is checked: the
// token in the path (compared in constant time), the method, the size and JSON shape of
// the body, the name filter; a bad one gets its status and touches nothing. Logins are
// written by group commit: those that arrive while a commit is in flight go into the
// next one, and each is answered only once its commit is durable.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/Ranks.hpp"
#include "server/Store.hpp"

namespace lbserver {

struct Request {
    std::string method;
    std::string path;  // without the query
    std::string body;
    bool acceptsGzip = false;  // Accept-Encoding names gzip
};
struct Response {
    int status = 200;
    std::string body;              // JSON, unless contentType says otherwise
    std::string contentType = {};  // empty: application/json
    std::string headers = {};      // more header lines, each ending in CRLF
};

constexpr std::size_t kMaxBody = 4096;

// The parts of a path between its slashes, empty ones left out ("/a//b/" is a, b).
std::vector<std::string> PathSegments(const std::string& path);

// Equal in time that depends on the lengths only, never on where they first differ.
bool SameSecret(const std::string& a, const std::string& b);

class GroupCommit {
public:
    // `committers`: batches in flight at once, at most the store's Writers() (0: that many).
    GroupCommit(Store& store, Ranks& ranks, int committers = 0);
    ~GroupCommit();
    // The row as stored, once durable; none when the store failed.
    std::optional<Player> Write(const Player& p);

private:
    struct Slot {
        Player in;
        std::optional<Player> out;
        bool done = false;
        std::condition_variable cv;  // its writer alone is woken
    };
    void loop();
    std::unique_ptr<Ranks::Ahead> commit(std::vector<Slot*>& batch);
    Store& store_;
    Ranks& ranks_;
    std::mutex mu_;
    std::condition_variable work_;
    std::deque<Slot*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

class Service {
public:
    Service(Store& store, Ranks& ranks, std::string token, std::function<long long()> now = {}, int committers = 0);
    Response Handle(const Request& req);

private:
    Response top(int member, long long n, long long id);
    Response login(const std::string& body);
    Store& store_;
    Ranks& ranks_;
    std::string token_;
    std::function<long long()> now_;
    GroupCommit commits_;
    // The top 100 of each ranked list as read at a version of the ranks, kept until the
    // version moves on: every asker gets the same list.
    struct Cached {
        long long version = -1;
        std::vector<Player> rows;
        std::string json;  // the rows as the list's JSON
    };
    std::mutex cacheMu_;
    Cached cache_[4];
};

}  // namespace lbserver

// The server's HTTP/1.1 front: one event loop reads every connection without blocking and
// hands whole requests to a pool of threads, so no thread ever waits on a client; the
// thread that answered sends the reply as far as the socket takes it at once (never
// waiting), and the loop sends the rest; a reply that went out whole hands its connection
// straight back to the loop's watch, without waking the loop. Each connection is held to
// bounds: the request head (line and headers) in size and number of
// header lines, the body in size, the time from a request's first byte to its last, the
// time a kept-open connection may sit idle, the time a reply may take to be read. A
// client that trickles, stalls or floods is answered with an error or closed, and holds
// nothing of the others'.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "server/Service.hpp"

namespace lbserver {

struct HttpLimits {
    std::size_t maxHead = 16 * 1024;  // request line and headers
    int maxHeaders = 64;
    std::size_t maxBody = kMaxBody;
    int requestMs = 5000;     // a request's first byte to its last
    int idleMs = 10000;       // a kept-open connection between requests
    int writeMs = 5000;       // a reply, to be read by the client
    int maxRequests = 10000;  // on one connection
    int maxConnections = 20000;
};

// One request parsed out of the front of `in`.
struct Parsed {
    enum State { kNeedMore, kDone, kBad } state = kNeedMore;
    int status = 0;            // kBad: the status to answer with
    std::size_t consumed = 0;  // kDone: the bytes of `in` the request took
    bool keepAlive = true;
    bool expectContinue = false;  // "Expect: 100-continue", the body not here yet
    Request req;
};
Parsed ParseRequest(std::string_view in, const HttpLimits& limits);

// "HTTP/1.1 <status> ..." with the JSON body.
std::string FormatResponse(const Response& r, bool keepAlive);

class HttpServer {
public:
    using Handler = std::function<Response(const Request&)>;
    HttpServer(Handler handler, std::size_t threads, HttpLimits limits = {});
    ~HttpServer();
    // Serves the listening socket `fd` (bound and listening) until Stop(). False when the
    // loop could not be set up or failed.
    bool Serve(int fd, std::string& error);
    void Stop();  // from any thread or a signal handler

private:
    struct Impl;
    Impl* impl_;
};

// A listening TCP socket on `bind`:`port` (0: a free port), its port in `port`. With
// `reusePort` several sockets share the port (SO_REUSEPORT). -1 with `error`.
int ListenSocket(const std::string& bind, int& port, bool reusePort, std::string& error);

}  // namespace lbserver

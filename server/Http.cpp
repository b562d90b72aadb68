/*
 * Serves HTTP/1.x with one epoll loop, which accepts, reads and parses, and a pool of workers,
 * which run the handler on whole requests. While a request is handled its connection is out of the
 * epoll set and belongs to one worker, which sends the reply itself. The worker then puts the
 * connection back under watch, or queues what is left and wakes the loop through an eventfd. The
 * atomic state of a connection tells whose it is, and one mutex guards the two queues between loop
 * and pool. A caller gets a descriptor from ListenSocket and passes it to Serve, which blocks
 * until Stop.
 */
#include "server/Http.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lbserver {
namespace {

// The steady clock keeps deadlines right when the system's wall clock is set.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ASCII only and independent of the locale, as protocol names need.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
// Looks for a whole item in a comma-separated header value, without regard to case: "Upgrade,
// Keep-Alive" holds "keep-alive", but "keep-alive2" does not.
bool hasToken(std::string_view list, std::string_view token) {
    std::size_t at = 0;
    // `at` may equal the size after a trailing comma; substr then gives an empty last item instead
    // of throwing.
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        std::string_view t = list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        if (equalsNoCase(t, token)) return true;
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return false;
}
bool tchar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A refused request never keeps its connection, because where the next one would start is unknown.
Parsed bad(int status) {
    Parsed p;
    p.state = Parsed::kBad;
    p.status = status;
    p.keepAlive = false;
    return p;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

// The reason texts hold no quotes or backslashes, so they go into the JSON unescaped.
Response errorResponse(int status) { return Response{status, std::string("{\"error\":\"") + reason(status) + "\"}"}; }

}  // namespace

// Works on everything received so far and keeps no state between calls: the caller comes again
// with a longer buffer until the answer is no longer "need more". Bytes behind the first request
// are left alone, and `consumed` tells where they begin.
Parsed ParseRequest(std::string_view in, const HttpLimits& limits) {
    // The head: lines up to an empty one, bounded in bytes and in lines.
    std::vector<std::string_view> lines;
    std::size_t pos = 0, headEnd = std::string_view::npos;
    for (;;) {
        std::size_t nl = in.find('\n', pos);
        if (nl == std::string_view::npos) {
            // Without this a client sending no line end could make the buffer grow past the head's
            // limit.
            if (in.size() > limits.maxHead) return bad(431);
            Parsed more;
            return more;
        }
        if (nl + 1 > limits.maxHead) return bad(431);
        std::string_view line = in.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl + 1;
        if (line.empty()) {
            if (lines.empty()) return bad(400);
            headEnd = pos;
            break;
        }
        // `lines` also holds the request line, so the test lets exactly maxHeaders headers
        // through: with a limit of 2, three lines are stored and a fourth is refused.
        if (static_cast<int>(lines.size()) > limits.maxHeaders) return bad(431);
        lines.push_back(line);
    }

    Parsed p;
    // The request line: METHOD SP TARGET SP HTTP/1.x
    std::string_view rl = lines[0];
    std::size_t sp1 = rl.find(' '), sp2 = sp1 == std::string_view::npos ? sp1 : rl.find(' ', sp1 + 1);
    // Exactly two spaces are accepted; a third would leave the target's end in doubt.
    if (sp2 == std::string_view::npos || rl.find(' ', sp2 + 1) != std::string_view::npos) return bad(400);
    std::string_view method = rl.substr(0, sp1), target = rl.substr(sp1 + 1, sp2 - sp1 - 1),
                     version = rl.substr(sp2 + 1);
    if (method.empty() || method.size() > 16) return bad(400);
    for (char c : method)
        if (c < 'A' || c > 'Z') return bad(400);
    if (version == "HTTP/1.1") p.keepAlive = true;
    else if (version == "HTTP/1.0") p.keepAlive = false;
    else if (version.rfind("HTTP/", 0) == 0) return bad(505);
    else return bad(400);
    if (target.empty() || target[0] != '/') return bad(400);
    // The query is cut off before decoding, so an encoded question mark (%3F) stays part of the
    // path. The handler does not get the query.
    std::string_view rawPath = target.substr(0, target.find('?'));
    std::string path;
    path.reserve(rawPath.size());
    for (std::size_t i = 0; i < rawPath.size(); ++i) {
        char c = rawPath[i];
        if (c == '%') {
            // Both digits must lie inside the path: "%41" gives 4 * 16 + 1 = 65, the letter A,
            // while a path ending in "%4" is refused.
            int hi = i + 2 < rawPath.size() ? hexValue(rawPath[i + 1]) : -1;
            int lo = hi >= 0 ? hexValue(rawPath[i + 2]) : -1;
            if (lo < 0) return bad(400);
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so that %0A is refused just as a raw control character is.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return bad(400);
        path += c;
    }
    p.req.method = std::string(method);
    p.req.path = std::move(path);

    // The headers that matter here; any other is only checked for its form.
    long long length = -1;
    bool sawKeepAlive = false, sawClose = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view h = lines[i];
        if (h[0] == ' ' || h[0] == '\t') return bad(400);  // folded lines are refused
        std::size_t colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return bad(400);
        std::string_view name = h.substr(0, colon), value = h.substr(colon + 1);
        for (char c : name)
            if (!tchar(c)) return bad(400);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return bad(400);
        if (equalsNoCase(name, "content-length")) {
            // Twelve digits at most keep the sum below within a long long, so it cannot overflow;
            // a longer value is answered as too large.
            if (value.empty() || value.size() > 12) return bad(value.empty() ? 400 : 413);
            long long v = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return bad(400);
                v = v * 10 + (c - '0');
            }
            // The same length given twice is harmless, but two different ones leave the body's end
            // undecided.
            if (length >= 0 && length != v) return bad(400);
            length = v;
        } else if (equalsNoCase(name, "transfer-encoding")) {
            // Chunked bodies are not decoded; a body's length comes from Content-Length alone.
            return bad(501);
        } else if (equalsNoCase(name, "connection")) {
            sawClose = sawClose || hasToken(value, "close");
            sawKeepAlive = sawKeepAlive || hasToken(value, "keep-alive");
        } else if (equalsNoCase(name, "accept-encoding")) {
            p.req.acceptsGzip = p.req.acceptsGzip || hasToken(value, "gzip");
        } else if (equalsNoCase(name, "expect")) {
            if (!equalsNoCase(value, "100-continue")) return bad(417);
            p.expectContinue = true;
        }
    }
    // "close" wins when both tokens are present. With neither, the version's default from above
    // stands: open for 1.1, closed for 1.0.
    if (sawClose) p.keepAlive = false;
    else if (sawKeepAlive) p.keepAlive = true;
    if (length < 0) length = 0;
    // Checked before waiting for the body, so an oversized request is refused on its head alone.
    if (static_cast<unsigned long long>(length) > limits.maxBody) return bad(413);
    // With a head of 40 bytes and a length of 5, 45 bytes are needed; at 43 the caller is told to
    // read on.
    const std::size_t need = headEnd + static_cast<std::size_t>(length);
    if (in.size() < need) {
        Parsed more;
        // The half-read request is dropped and only this flag goes back, so that the caller can
        // send the interim reply the client may be waiting for.
        more.expectContinue = p.expectContinue;
        return more;
    }
    // The body is already here, so no interim reply is due.
    p.expectContinue = false;
    p.req.body = std::string(in.substr(headEnd, static_cast<std::size_t>(length)));
    p.consumed = need;
    p.state = Parsed::kDone;
    return p;
}

// `headers` is put in as it stands, directly before Content-Length, so each line in it must bring
// its own line end.
std::string FormatResponse(const Response& r, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                      "\r\nContent-Type: " + (r.contentType.empty() ? std::string("application/json") : r.contentType) +
                      "\r\n" + r.headers + "Content-Length: " + std::to_string(r.body.size()) +
                      (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    out += r.body;
    return out;
}

struct HttpServer::Impl {
    Handler handler;
    std::size_t threads;
    HttpLimits limits;
    int wake = -1;  // eventfd: a reply is ready, or stop
    std::atomic<bool> stopping{false};

    struct Conn;
    struct Job {
        int fd;
        // Descriptor numbers are used again after a close; the id tells a connection from a later
        // one with the same number.
        std::uint64_t id;
        Request req;
        bool keepAlive;
        Conn* conn;  // the pool's alone until it is handed back
    };
    struct Done {
        int fd;
        std::uint64_t id;
        std::string bytes;  // what the socket did not take at once
        bool failed;        // the socket refused the reply
    };
    // Guards jobs, done and poolStop. The connections themselves are not under it: they pass
    // between loop and pool by their state.
    std::mutex mu;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    std::vector<Done> done;
    bool poolStop = false;

    struct Conn {
        int fd = -1;
        std::uint64_t id = 0;
        enum State { kReading, kHandling, kWriting, kDraining };
        // Set by the loop, and by the pool when it hands a connection back to the loop's
        // watch itself; the loop reads it from every event and sweep.
        std::atomic<State> state{kReading};
        std::string in, out;
        std::size_t outAt = 0;
        bool started = false;  // a byte of the next request is here
        bool continued = false;
        bool keepAlive = true;
        bool peerDone = false;  // the client sent its end
        std::size_t drained = 0;
        // What it limits depends on the state: the idle wait, the arrival of a whole request, the
        // sending of a reply, or the draining. It is not looked at while a request is handled.
        long long deadline = 0;
        int served = 0;
        std::uint32_t events = 0;  // what the loop watches it for
    };
    // Only the loop's thread adds, finds or erases here. The unique_ptr keeps a Conn at its
    // address when the map grows, which the pointer in Job needs.
    std::unordered_map<int, std::unique_ptr<Conn>> conns;
    std::uint64_t nextId = 1;
    int ep = -1;

    void worker() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> g(mu);
                jobReady.wait(g, [&] { return poolStop || !jobs.empty(); });
                // Reached with an empty queue only when the pool stops, so jobs already queued are
                // still handled first.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Response r;
            try {
                r = handler(job.req);
            } catch (...) {
                // An exception leaving a thread's function would end the whole process.
                r = errorResponse(500);
            }
            // The reply goes out from here as far as the socket takes it at once: the loop
            // does not touch a connection while its request is handled (it is out of the
            // loop's watch and never closed then), and it is told what is left.
            std::string bytes = FormatResponse(r, job.keepAlive);
            std::size_t at = 0;
            bool failed = false;
            while (at < bytes.size()) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
                // SIGPIPE, and MSG_DONTWAIT keeps a slow client from holding up the worker.
                ssize_t n = send(job.fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) at += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR) continue;
                else {
                    // A full socket buffer is no failure: the loop sends the rest once there is
                    // room.
                    failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
                    break;
                }
            }
            // After a successful rearm the loop may use or close the connection at once, so
            // nothing of it is touched from here on.
            if (!failed && at == bytes.size() && rearm(job)) continue;
            bytes.erase(0, at);
            {
                std::lock_guard<std::mutex> g(mu);
                done.push_back(Done{job.fd, job.id, std::move(bytes), failed});
            }
            // An eventfd adds up its writes, so several replies may cause a single wake;
            // completed() takes the whole list each time.
            std::uint64_t one = 1;
            (void)!write(wake, &one, sizeof one);
        }
    }

    // From the pool, once a reply went out whole on a connection kept open with nothing
    // more read: the connection is watched again for its next request at once, without
    // waking the loop to do it. The loop skips its events until the state says it is
    // its own again (each is reported again, the watch being level-triggered), and never
    // closes it before. False (the loop is told, as for any reply) otherwise.
    bool rearm(Job& job) {
        Conn& c = *job.conn;
        // Bytes left in `in` are the start of a further request. No event would announce them, so
        // the loop has to parse them itself.
        if (!job.keepAlive || !c.in.empty()) return false;
        c.out.clear();
        c.outAt = 0;
        ++c.served;
        c.started = false;
        c.deadline = nowMs() + limits.idleMs;
        c.events = EPOLLIN | EPOLLRDHUP;
        epoll_event ev{};
        ev.events = c.events;
        ev.data.fd = c.fd;
        if (epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev) != 0) {
            // The loop will take this reply through completed() and flush(), which counts it;
            // without this step it would be counted twice.
            --c.served;
            c.events = 0;
            return false;
        }
        // Must come last: the atomic store makes the fields set above visible to the loop and
        // gives the connection up to it.
        c.state = Conn::kReading;
        return true;
    }
    void watch(Conn& c, std::uint32_t events) {
        // Saves a system call when nothing changes. The socket must already be in the epoll set,
        // since this only modifies its entry.
        if (c.events == events) return;
        c.events = events;
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = c.fd;
        epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
    }
    // Destroys the Conn, so a reference to it is dead afterwards and callers return at once.
    void close(int fd) {
        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        conns.erase(fd);
    }
    // An error reply sent as far as the socket takes it at once, then the connection ends:
    // what the client still sends is read and dropped for a moment, so that the close
    // does not reset the connection before the client has read the reply.
    void refuse(Conn& c, int status) {
        std::string bytes = FormatResponse(errorResponse(status), false);
        (void)!send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // Ends only the sending side: the client sees the end of the reply while its own bytes can
        // still be read.
        shutdown(c.fd, SHUT_WR);
        c.state = Conn::kDraining;
        c.in.clear();
        // Two seconds are left for draining; sweep() then closes the connection.
        c.deadline = nowMs() + 2000;
        c.drained = 0;
        watch(c, EPOLLIN | EPOLLRDHUP);
    }
    void drain(Conn& c) {
        char buf[16384];
        for (;;) {
            ssize_t n = recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.drained += static_cast<std::size_t>(n);
                // Bounds the dropped bytes at 1 MiB (1,048,576): 64 full reads of 16384 bytes just
                // fit, and the next byte closes the connection.
                if (c.drained > (1u << 20)) return close(c.fd);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // Reached at the client's end (0 bytes) or on a real error.
            return close(c.fd);
        }
    }
    // Starts at most one request: once the state is kHandling, further buffered bytes wait until
    // the reply is out.
    void parse(Conn& c) {
        if (c.state != Conn::kReading) return;
        if (c.in.empty()) return;
        // The deadline is set at a request's first byte and not moved by later ones, so a request
        // trickling in slowly still ends with a 408.
        if (!c.started) {
            c.started = true;
            c.continued = false;
            c.deadline = nowMs() + limits.requestMs;
        }
        Parsed p = ParseRequest(c.in, limits);
        if (p.state == Parsed::kBad) return refuse(c, p.status);
        if (p.state == Parsed::kNeedMore) {
            if (p.expectContinue && !c.continued) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                (void)!send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                // Parsing starts over with each read, so without this mark the interim reply would
                // be sent again every time.
                c.continued = true;
            }
            return;
        }
        c.in.erase(0, p.consumed);
        c.state = Conn::kHandling;
        // `served` counts finished replies. With maxRequests at 100 and 99 served, 99 + 1 < 100
        // fails, and the hundredth reply announces the close.
        c.keepAlive = p.keepAlive && !c.peerDone && c.served + 1 < limits.maxRequests;
        // Has to happen before the job is queued: a quick worker may already add the socket again
        // in rearm(), which fails while it is still registered.
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);  // the pool's until its reply is out
        c.events = 0;
        {
            std::lock_guard<std::mutex> g(mu);
            jobs.push_back(Job{c.fd, c.id, std::move(p.req), c.keepAlive, &c});
        }
        jobReady.notify_one();
    }
    // Sends what is left in `out`. It may stop at a full buffer and is called again on EPOLLOUT,
    // going on from outAt.
    void flush(Conn& c) {
        while (c.outAt < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            if (n > 0) {
                c.outAt += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                watch(c, EPOLLOUT);
                return;
            }
            return close(c.fd);
        }
        c.out.clear();
        c.outAt = 0;
        ++c.served;
        if (!c.keepAlive) {
            shutdown(c.fd, SHUT_WR);
            return close(c.fd);
        }
        c.state = Conn::kReading;
        c.started = false;
        c.deadline = nowMs() + limits.idleMs;
        watch(c, EPOLLIN | EPOLLRDHUP);
        // These bytes have already left the socket, so epoll would not report them again.
        parse(c);  // a request sent behind the last one
    }
    void readable(Conn& c) {
        char buf[16384];
        for (;;) {
            ssize_t n = recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // Reading on until the socket is empty saves wakes; if the bound below stops it
                // early, the level-triggered watch reports the rest again.
                c.in.append(buf, static_cast<std::size_t>(n));
                // Never more than a whole request's bounds waits here.
                if (c.in.size() > limits.maxHead + limits.maxBody + sizeof buf) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0) return close(c.fd);
            c.peerDone = true;  // a request before the end is still answered
            break;
        }
        int fd = c.fd;
        parse(c);
        auto it = conns.find(fd);
        // After the client's end an incomplete request can never be completed, so the connection
        // goes. One being handled is left to its worker, and since keepAlive was set false in
        // parse(), it closes after the reply.
        if (it != conns.end() && it->second->peerDone && it->second->state != Conn::kHandling) close(fd);
    }
    void completed() {
        std::vector<Done> ready;
        {
            std::lock_guard<std::mutex> g(mu);
            // Swapping holds the lock only for a moment, so workers are not blocked while the
            // replies are sent.
            ready.swap(done);
        }
        for (Done& d : ready) {
            auto it = conns.find(d.fd);
            if (it == conns.end() || it->second->id != d.id) continue;
            Conn& c = *it->second;
            epoll_event ev{};
            // Empty bytes mean that the reply went out whole but the worker did not rearm; flush()
            // then has nothing to send and goes straight to closing or to the next request.
            ev.events = c.events = d.bytes.empty() ? EPOLLIN | EPOLLRDHUP : EPOLLOUT;
            ev.data.fd = c.fd;
            if (d.failed || epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev) != 0) {
                close(c.fd);
                continue;
            }
            c.state = Conn::kWriting;
            c.out = std::move(d.bytes);
            c.outAt = 0;
            // Covers the whole remainder: flush() does not extend it as bytes go out.
            c.deadline = nowMs() + limits.writeMs;
            flush(c);
        }
    }
    void sweep() {
        long long now = nowMs();
        // Connections closed since the pause may have freed descriptors, so listening is tried
        // again.
        if (acceptPaused) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = listenFd;
            epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &ev);
            acceptPaused = false;
        }
        // Collected first because close() erases from conns, which would invalidate the iterator
        // of the loop below. The state is tested before the deadline, which a worker may be
        // writing during kHandling.
        std::vector<int> late;
        for (auto& [fd, c] : conns)
            if (c->state != Conn::kHandling && now >= c->deadline) late.push_back(fd);
        for (int fd : late) {
            Conn& c = *conns[fd];
            // Only a client in the middle of sending a request gets an answer.
            if (c.state == Conn::kReading && c.started) refuse(c, 408);
            else close(fd);  // idle, draining, or a reply not read in time
        }
    }
    int listenFd = -1;
    bool acceptPaused = false;
    void accept(int lfd) {
        for (;;) {
            int fd = accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: the queue waits until the next sweep, rather than
                // waking the loop again and again.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    epoll_ctl(ep, EPOLL_CTL_DEL, lfd, nullptr);
                    acceptPaused = true;
                }
                return;
            }
            // At the limit a new connection is taken and closed without a reply; left in the queue
            // it would wake the loop over and over.
            if (static_cast<int>(conns.size()) >= limits.maxConnections) {
                ::close(fd);
                continue;
            }
            int one = 1;
            // Small replies go out at once instead of waiting for earlier data to be acknowledged.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            c->id = nextId++;
            c->deadline = nowMs() + limits.idleMs;
            epoll_event ev{};
            ev.events = c->events = EPOLLIN | EPOLLRDHUP;
            ev.data.fd = fd;
            if (epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                continue;
            }
            conns[fd] = std::move(c);
        }
    }
};

HttpServer::HttpServer(Handler handler, std::size_t threads, HttpLimits limits) : impl_(new Impl) {
    impl_->handler = std::move(handler);
    // Without a worker, requests would be queued and never answered.
    impl_->threads = threads < 1 ? 1 : threads;
    impl_->limits = limits;
    // A failure shows as a negative `wake`, which Serve reports, as a constructor has no error to
    // return.
    impl_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Serve must have returned before this, since the loop and its workers use impl_.
HttpServer::~HttpServer() {
    if (impl_->wake >= 0) ::close(impl_->wake);
    delete impl_;
}

void HttpServer::Stop() {
    // Set before the write, so that the loop sees it when it wakes. Should the write fail, the
    // loop still notices within its 100 ms wait.
    impl_->stopping = true;
    std::uint64_t one = 1;
    (void)!write(impl_->wake, &one, sizeof one);
}

// Runs the loop on the calling thread. True after Stop, false with `error` when the loop could not
// start or broke down; the listening socket stays open for the caller to close.
bool HttpServer::Serve(int lfd, std::string& error) {
    Impl& s = *impl_;
    if (s.wake < 0) {
        error = std::string("cannot make an event: ") + std::strerror(errno);
        return false;
    }
    s.ep = epoll_create1(EPOLL_CLOEXEC);
    if (s.ep < 0) {
        error = std::string("cannot make an event loop: ") + std::strerror(errno);
        return false;
    }
    int flags = fcntl(lfd, F_GETFL);
    // accept() takes connections until none is left; on a blocking socket the last call would
    // stall the whole loop.
    fcntl(lfd, F_SETFL, flags | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = lfd;
    s.listenFd = lfd;
    epoll_ctl(s.ep, EPOLL_CTL_ADD, lfd, &ev);
    ev.data.fd = s.wake;
    epoll_ctl(s.ep, EPOLL_CTL_ADD, s.wake, &ev);
    std::vector<std::thread> pool;
    for (std::size_t i = 0; i < s.threads; ++i) pool.emplace_back([&s] { s.worker(); });

    bool ok = true;
    long long nextSweep = nowMs() + 100;
    epoll_event events[256];
    while (!s.stopping) {
        // The timeout lets the sweep run when no socket has anything to report.
        int n = epoll_wait(s.ep, events, 256, 100);
        // An interrupted wait gives n = -1, and the loop over the events is then simply skipped.
        if (n < 0 && errno != EINTR) {
            error = std::string("the event loop failed: ") + std::strerror(errno);
            ok = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == lfd) {
                s.accept(lfd);
                continue;
            }
            if (fd == s.wake) {
                // The counter is reset before the list is taken: a reply queued in between causes
                // a new wake. The other way round its wake could be swallowed.
                std::uint64_t v;
                (void)!read(s.wake, &v, sizeof v);
                s.completed();
                continue;
            }
            auto it = s.conns.find(fd);
            // An earlier event of the same batch may have closed this connection.
            if (it == s.conns.end()) continue;
            Impl::Conn& c = *it->second;
            std::uint32_t e = events[i].events;
            if (c.state == Impl::Conn::kHandling) continue;  // an event from before it left the watch
            if (c.state == Impl::Conn::kDraining) {
                s.drain(c);
                continue;
            }
            if (c.state == Impl::Conn::kWriting) {
                if (e & (EPOLLHUP | EPOLLERR)) s.close(fd);
                else if (e & EPOLLOUT) s.flush(c);
                continue;
            }
            // Hang-ups and errors go the same way, because recv() reports them after any bytes
            // still waiting.
            if (e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) s.readable(c);
        }
        // Checked after each batch too, so a busy loop that never times out still enforces the
        // deadlines.
        if (nowMs() >= nextSweep) {
            s.sweep();
            nextSweep = nowMs() + 100;
        }
    }
    {
        std::lock_guard<std::mutex> g(s.mu);
        // Set under the lock, or a worker between testing the condition and falling asleep could
        // miss the notification and never be joined.
        s.poolStop = true;
    }
    s.jobReady.notify_all();
    // Workers still use sockets, connections, `wake` and `ep` until they end, so these are closed
    // only after the join.
    for (auto& t : pool) t.join();
    for (auto& [fd, c] : s.conns) ::close(fd);
    s.conns.clear();
    ::close(s.ep);
    s.ep = -1;
    return ok;
}

// Returns the listening descriptor, or -1 with `error`. `port` goes in and out: with 0 the system
// picks a free port, which is written back.
int ListenSocket(const std::string& bind, int& port, bool reusePort, std::string& error) {
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    std::string service = std::to_string(port);
    if (getaddrinfo(bind.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
        error = "cannot listen on " + bind + ":" + service + ": not a numeric address";
        return -1;
    }
    int fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (fd >= 0) {
        // Both options only help when set before bind. This one lets a restarted server take its
        // port again while old connections are still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (reusePort) setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    // A deep queue: many clients connecting at once wait in it instead of retrying a SYN.
    if (fd < 0 || ::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || listen(fd, 4096) != 0) {
        // The message is built first, since the calls after it may change errno.
        error = "cannot listen on " + bind + ":" + service + ": " + std::strerror(errno);
        freeaddrinfo(res);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    freeaddrinfo(res);
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The port is stored in network byte order, at a place that depends on the address family.
    port = a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    return fd;
}

}  // namespace lbserver

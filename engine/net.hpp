// HTTP for the game: requests on libcurl's multi interface, driven from the main loop by
// one Poll a frame (no thread of ours, no blocking call in a frame). Each request has a
// wall-clock time-out and a cap on the reply body; a reply past the cap fails. http and
// https only, certificates checked, no redirects followed. While the host reports no
// network, a request fails at once as a phone's would. One trace line per finished
// request: "http METHOD URL CODE" (CODE 0 when no reply came), with the URL as the
// caller wants it shown (the access token hidden). libcurl (libcurl.so.4, by the system's
// loader) is opened at the first request; without it every request fails with the
// reason, said once on stderr.
// Limits: main thread only. Depends on: engine/host, engine/log, engine/trace, libcurl
// (opened at run time). The caller logs failures.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene.hpp"

namespace eng::net {

struct Request {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::string shownUrl;              // what traces and logs show; the url when empty
    std::string body;                  // POST body, sent raw
    std::vector<std::string> headers;  // "Name: value"
    double timeoutSeconds = 60;        // wall clock, the whole transfer
    std::size_t maxBody = 256 * 1024;
};

struct Response {
    bool transportOk = false;  // a reply came back in full (any status)
    long code = 0;             // HTTP status, 0 without a reply
    std::string body;
    std::string error;  // why it failed, for the log
};

using Callback = std::function<void(const Response&)>;

class Http : public FrameSystem {
public:
    static Http& instance();
    ~Http() override;
    // Starts a request; the callback runs later from Poll, on the main thread. Returns an
    // id for Cancel (never 0).
    int Send(Request r, Callback cb);
    // Drops a request in flight; its callback never runs.
    void Cancel(int id);
    // Moves the transfers on and runs the callbacks of the finished ones. With transfers
    // in flight it waits up to `maxWaitSeconds` of wall time for one to finish.
    void Poll(double maxWaitSeconds);
    std::size_t inFlight() const;
    // How long a frame's poll may wait (headless: 0.1 s, so a loopback reply lands within
    // a few frames; in a window nothing waits).
    void setFrameWait(double seconds) { frameWait_ = seconds; }
    double frameWait() const { return frameWait_; }
    // FrameSystem: one poll per scene frame.
    void Tick(Scene&) override { Poll(frameWait_); }
    // Nothing to poll for until a request is sent; one in flight is polled every frame.
    double idleFor(const Scene&) const override;
    // Drops every request (the scene is going).
    void Clear() override;
    // Drops every request and closes the connections kept for reuse (at exit as well).
    void Release();

    struct Transfer;  // one request in flight (net.cpp)

private:
    Http();
    void finish(Transfer& t, Response res);
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    int nextId_ = 1;
    double frameWait_ = 0;
    bool polling_ = false;
    bool kick_ = false;  // curl has work before its sockets say so (a new transfer, a wait ended)
};

}  // namespace eng::net

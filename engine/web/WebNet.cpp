// HTTP for the browser build: the same eng::net::Http as the desktop's, on the browser's
// fetch. A request starts at once; its reply (or its failure: no answer, a refused or
// blocked request, the time-out, a body over the cap) is kept until the next Poll, which
// runs the callbacks on the main thread, as on the desktop. Redirects are not followed.
// Limits: main thread only. Depends on: engine/host, engine/trace, Emscripten.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "engine/host.hpp"
#include "engine/net.hpp"
#include "engine/trace.hpp"

namespace eng::net {

namespace {
// The transfers waiting for the page, by id (a transfer leaves it when it goes).
std::map<int, Http::Transfer*>& waiting() {
    static std::map<int, Http::Transfer*> m;
    return m;
}
bool offlineNow() { return host::internetReachability() == host::Reachability::NotReachable; }
}  // namespace

struct Http::Transfer {
    int id = 0;
    Request req;
    Callback cb;
    bool finished = false;
    Response res;
    ~Transfer() { waiting().erase(id); }
};

// The fetch, in the page. `headers` is "Name: value" lines; the reply goes to
// blockpuzzle_net_done (below). A reply over `maxBody` bytes fails.
// clang-format off
EM_JS(void, bp_fetch, (int id, const char* method, const char* url, const char* body, int bodyLen,
                       const char* headers, int timeoutMs, int maxBody), {
    const m = UTF8ToString(method), u = UTF8ToString(url);
    const h = {};
    for (const line of UTF8ToString(headers).split("\n")) {
        const c = line.indexOf(":");
        if (c > 0) h[line.slice(0, c).trim()] = line.slice(c + 1).trim();
    }
    const init = {method : m, headers : h, redirect : "manual", cache : "no-store", credentials : "same-origin"};
    if (m === "POST") init.body = HEAPU8.slice(body, body + bodyLen);
    const ctl = typeof AbortController !== "undefined" ? new AbortController() : null;
    if (ctl) init.signal = ctl.signal;
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; if (ctl) ctl.abort(); }, timeoutMs);
    const done = (ok, status, bytes, error) => {
        clearTimeout(timer);
        const n = bytes ? bytes.length : 0;
        const p = _malloc(n + 1);
        if (n) HEAPU8.set(bytes, p);
        const e = stringToNewUTF8 ? stringToNewUTF8(error) : 0;
        _blockpuzzle_net_done(id, ok ? 1 : 0, status, p, n, e);
        _free(p);
        if (e) _free(e);
    };
    fetch(u, init)
        .then(async (r) => {
            if (r.type === "opaqueredirect") { done(true, 0, null, "redirect not followed"); return; }
            const b = new Uint8Array(await r.arrayBuffer());
            if (b.length > maxBody) { done(false, r.status, null, "reply body over " + maxBody + " bytes"); return; }
            done(true, r.status, b, "");
        })
        .catch((err) => done(false, 0, null, timedOut ? "timed out" : String(err && err.message || err)));
});
// clang-format on

Http& Http::instance() {
    static Http h;
    return h;
}

Http::Http() = default;

Http::~Http() { transfers_.clear(); }

int Http::Send(Request r, Callback cb) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    t->req = std::move(r);
    if (t->req.shownUrl.empty()) t->req.shownUrl = t->req.url;
    t->cb = std::move(cb);
    const std::string& u = t->req.url;
    if (offlineNow()) {
        t->finished = true;
        t->res.error = "no network";
    } else if (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0) {
        t->finished = true;
        t->res.error = "not an http or https address";
    } else {
        waiting()[t->id] = t.get();
        std::string headers;
        for (const auto& h : t->req.headers) headers += h + "\n";
        int ms = static_cast<int>(std::clamp(t->req.timeoutSeconds, 0.001, 3600.0) * 1000.0);
        bp_fetch(t->id, t->req.method.c_str(), u.c_str(), t->req.body.data(), static_cast<int>(t->req.body.size()),
                 headers.c_str(), ms, static_cast<int>(std::min<std::size_t>(t->req.maxBody, 1u << 30)));
    }
    int id = t->id;
    transfers_.push_back(std::move(t));
    return id;
}

void Http::Cancel(int id) {
    std::erase_if(transfers_, [&](const std::unique_ptr<Transfer>& t) { return t->id == id; });
}

std::size_t Http::inFlight() const { return transfers_.size(); }
double Http::idleFor(const Scene&) const { return transfers_.empty() ? std::numeric_limits<double>::infinity() : 0.0; }

void Http::Clear() { transfers_.clear(); }

void Http::finish(Transfer& t, Response res) {
    t.res = std::move(res);
    t.finished = true;
}

void Http::Poll(double) {
    if (transfers_.empty() || polling_) return;
    polling_ = true;
    std::vector<std::unique_ptr<Transfer>> done;
    for (auto& t : transfers_)
        if (t->finished) done.push_back(std::move(t));
    std::erase(transfers_, nullptr);
    polling_ = false;
    for (auto& t : done) {
        const Response& r = t->res;
        trace::Event("http", t->req.method + " " + t->req.shownUrl + " " + std::to_string(r.transportOk ? r.code : 0));
        if (t->cb) t->cb(r);
    }
}

}  // namespace eng::net

// The page's fetch has ended (a reply of `len` bytes at `body`, or a failure with `error`).
// A request cancelled meanwhile is forgotten.
extern "C" EMSCRIPTEN_KEEPALIVE void blockpuzzle_net_done(int id, int ok, int status, const char* body, int len,
                                                          const char* error) {
    auto& w = eng::net::waiting();
    auto it = w.find(id);
    if (it == w.end()) return;
    eng::net::Http::Transfer* t = it->second;
    w.erase(it);
    t->res.transportOk = ok != 0;
    t->res.code = ok ? status : 0;
    t->res.body.assign(body, static_cast<std::size_t>(len));
    t->res.error = error ? error : "";
    t->finished = true;
}

#include "engine/net.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/trace.hpp"

namespace eng::net {

namespace {

// libcurl is opened when the game sends its first request, not at start: with the two
// dozen libraries it brings it would be loaded and relocated before the first frame of
// every start, online or not. Only the packaged library is taken, by its soname through
// the system's loader: no setting of the game's own names a file whose code it would run.
// When it cannot be opened, or lacks what the game uses, one line says why and every
// request fails with that reason.
constexpr const char* kLibrary = "libcurl.so.4";
constexpr unsigned kOldestVersion = 0x075500;  // 7.85.0: the first to take CURLOPT_PROTOCOLS_STR

struct Curl {
    CURLcode (*globalInit)(long);
    curl_version_info_data* (*versionInfo)(CURLversion);
    CURLM* (*multiInit)();
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiAdd)(CURLM*, CURL*);
    CURLMcode (*multiRemove)(CURLM*, CURL*);
    CURLMcode (*multiTimeout)(CURLM*, long*);
    CURLMcode (*multiWait)(CURLM*, curl_waitfd[], unsigned, int, int*);
    CURLMcode (*multiPoll)(CURLM*, curl_waitfd[], unsigned, int, int*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

const Curl* g_curl = nullptr;  // set once the library is open and started
bool g_tried = false;
std::string g_loadError;

void releaseAtExit();

// Opens and starts libcurl once; null, with the reason in g_loadError, when it cannot.
const Curl* openCurl() {
    if (g_tried) return g_curl;
    g_tried = true;
    const std::string file = kLibrary;
    static Curl api;
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        g_loadError = "cannot load libcurl (" + std::string(why ? why : file) + ")";
    } else {
        std::string missing;
        auto take = [&](auto& fn, const char* name) {
            void* p = dlsym(lib, name);
            if (!p && missing.empty()) missing = name;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        take(api.globalInit, "curl_global_init");
        take(api.versionInfo, "curl_version_info");
        take(api.multiInit, "curl_multi_init");
        take(api.multiCleanup, "curl_multi_cleanup");
        take(api.multiAdd, "curl_multi_add_handle");
        take(api.multiRemove, "curl_multi_remove_handle");
        take(api.multiTimeout, "curl_multi_timeout");
        take(api.multiWait, "curl_multi_wait");
        take(api.multiPoll, "curl_multi_poll");
        take(api.multiPerform, "curl_multi_perform");
        take(api.multiInfoRead, "curl_multi_info_read");
        take(api.easyInit, "curl_easy_init");
        take(api.easyCleanup, "curl_easy_cleanup");
        take(api.easySetopt, "curl_easy_setopt");
        take(api.easyGetinfo, "curl_easy_getinfo");
        take(api.easyStrerror, "curl_easy_strerror");
        take(api.slistAppend, "curl_slist_append");
        take(api.slistFreeAll, "curl_slist_free_all");
        const curl_version_info_data* v = missing.empty() ? api.versionInfo(CURLVERSION_NOW) : nullptr;
        if (!missing.empty()) {
            g_loadError = "cannot use libcurl from " + file + " (it has no " + missing + ")";
        } else if (!v || v->version_num < kOldestVersion) {
            g_loadError = "cannot use libcurl " + std::string(v && v->version ? v->version : "?") + " from " + file +
                          " (7.85.0 or later is needed)";
        } else if (api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            g_loadError = "libcurl from " + file + " would not start";
        } else {
            g_curl = &api;
            // Registered after libcurl's start, so that it runs before the exit handlers
            // that start registered (its TLS library's clean-up among them).
            std::atexit(releaseAtExit);
        }
    }
    if (!g_curl) log::Error("http: " + g_loadError + "; every request fails");
    return g_curl;
}

}  // namespace

struct Http::Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Request req;
    Callback cb;
    std::string body;
    bool overCap = false;
    std::string unsent;  // why it failed before it started (no network, no libcurl)
    Response res;        // set when it has finished
    char errbuf[CURL_ERROR_SIZE] = {};
    ~Transfer() {
        if (easy) g_curl->easyCleanup(easy);
        if (headers) g_curl->slistFreeAll(headers);
    }
};

namespace {
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Http::Transfer*>(user);
    size_t len = size * n;
    if (t->body.size() + len > t->req.maxBody) {
        t->overCap = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, len);
    return len;
}
bool offlineNow() { return host::internetReachability() == host::Reachability::NotReachable; }
void releaseAtExit() { Http::instance().Release(); }
}  // namespace

Http& Http::instance() {
    static Http h;
    return h;
}

Http::Http() = default;

Http::~Http() { Release(); }

void Http::Release() {
    if (!multi_) {
        transfers_.clear();
        return;
    }
    for (auto& t : transfers_)
        if (t->easy) g_curl->multiRemove(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    g_curl->multiCleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
    kick_ = false;
}

int Http::Send(Request r, Callback cb) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    t->req = std::move(r);
    if (t->req.shownUrl.empty()) t->req.shownUrl = t->req.url;
    t->cb = std::move(cb);
    // A request that fails before it starts is answered on the next poll, never from
    // inside Send.
    const bool offline = offlineNow();
    const Curl* c = offline ? nullptr : openCurl();
    if (c && !multi_) multi_ = c->multiInit();
    if (offline) {
        t->unsent = "no network";
    } else if (!c || !multi_) {
        t->unsent = c ? "libcurl would not start" : g_loadError;
    } else {
        CURL* e = c->easyInit();
        t->easy = e;
        if (!e) t->unsent = "libcurl would not start";
    }
    if (CURL* e = t->easy) {
        auto set = c->easySetopt;
        set(e, CURLOPT_URL, t->req.url.c_str());
        set(e, CURLOPT_PROTOCOLS_STR, "http,https");
        set(e, CURLOPT_FOLLOWLOCATION, 0L);
        set(e, CURLOPT_NOSIGNAL, 1L);
        set(e, CURLOPT_SSL_VERIFYPEER, 1L);
        set(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The loopback never goes through a proxy.
        set(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        long ms = static_cast<long>(std::clamp(t->req.timeoutSeconds, 0.001, 3600.0) * 1000.0);
        set(e, CURLOPT_TIMEOUT_MS, ms);
        set(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->req.maxBody));
        set(e, CURLOPT_WRITEFUNCTION, onBody);
        set(e, CURLOPT_WRITEDATA, t.get());
        set(e, CURLOPT_ERRORBUFFER, t->errbuf);
        for (const auto& h : t->req.headers) t->headers = c->slistAppend(t->headers, h.c_str());
        if (t->headers) set(e, CURLOPT_HTTPHEADER, t->headers);
        if (t->req.method == "POST") {
            set(e, CURLOPT_POST, 1L);
            set(e, CURLOPT_POSTFIELDS, t->req.body.data());
            set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->req.body.size()));
        } else {
            set(e, CURLOPT_HTTPGET, 1L);
        }
        c->multiAdd(static_cast<CURLM*>(multi_), e);
        kick_ = true;  // the next poll starts it
    }
    int id = t->id;
    transfers_.push_back(std::move(t));
    return id;
}

void Http::Cancel(int id) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
        if ((*it)->id == id) {
            if ((*it)->easy) g_curl->multiRemove(static_cast<CURLM*>(multi_), (*it)->easy);
            transfers_.erase(it);
            return;
        }
}

double Http::idleFor(const Scene&) const { return transfers_.empty() ? std::numeric_limits<double>::infinity() : 0.0; }

std::size_t Http::inFlight() const { return transfers_.size(); }

void Http::Clear() {
    if (polling_) {
        for (auto& t : transfers_)
            if (t->easy) g_curl->multiRemove(static_cast<CURLM*>(multi_), t->easy);
        transfers_.clear();
        return;
    }
    // The connections kept open for reuse close with the multi handle; the next request
    // makes a new one.
    Release();
}

void Http::Poll(double maxWaitSeconds) {
    if (transfers_.empty() || polling_) return;
    polling_ = true;
    auto* m = static_cast<CURLM*>(multi_);
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double>(std::max(0.0, maxWaitSeconds)));
    std::vector<std::unique_ptr<Transfer>> done;
    auto take = [&](Transfer* t) {
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
            if (it->get() == t) {
                done.push_back(std::move(*it));
                transfers_.erase(it);
                return;
            }
    };
    for (;;) {
        for (auto& t : transfers_)
            if (!t->unsent.empty()) done.push_back(std::move(t));
        std::erase(transfers_, nullptr);
        // Transfers only waiting on a quiet socket are left alone: one poll over all their
        // sockets, instead of curl's look at each one, tells whether anything is to do.
        bool due = kick_ && m;
        kick_ = false;
        if (!due && !transfers_.empty()) {
            long ms = -1;
            g_curl->multiTimeout(m, &ms);
            int ready = 0;
            due = ms == 0 || (g_curl->multiWait(m, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
        }
        int running = 0;
        if (due) g_curl->multiPerform(m, &running);
        int left = 0;
        while (CURLMsg* msg = due ? g_curl->multiInfoRead(m, &left) : nullptr) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* found = nullptr;
            for (auto& t : transfers_)
                if (t->easy == msg->easy_handle) found = t.get();
            if (!found) continue;
            Response res;
            CURLcode rc = msg->data.result;
            g_curl->easyGetinfo(found->easy, CURLINFO_RESPONSE_CODE, &res.code);
            if (rc == CURLE_OK) {
                res.transportOk = true;
            } else {
                res.error = found->overCap     ? "reply body over " + std::to_string(found->req.maxBody) + " bytes"
                            : found->errbuf[0] ? std::string(found->errbuf)
                                               : std::string(g_curl->easyStrerror(rc));
            }
            g_curl->multiRemove(m, found->easy);
            res.body = std::move(found->body);
            found->res = std::move(res);
            take(found);
        }
        if (!done.empty() || transfers_.empty()) break;
        auto now = clock::now();
        if (now >= deadline) break;
        int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        g_curl->multiPoll(m, nullptr, 0, std::max(1, wait), nullptr);
        kick_ = true;
    }
    polling_ = false;
    for (auto& t : done) {
        if (!t->unsent.empty()) t->res.error = t->unsent;
        const Response& r = t->res;
        trace::Event("http", t->req.method + " " + t->req.shownUrl + " " + std::to_string(r.transportOk ? r.code : 0));
        if (t->cb) t->cb(r);
    }
}

}  // namespace eng::net

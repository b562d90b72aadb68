#include "engine/net.hpp"

#include <curl/curl.h>
#include <limits>

#include <algorithm>
#include <chrono>

#include "engine/host.hpp"
#include "engine/trace.hpp"

namespace eng::net {

struct Http::Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Request req;
    Callback cb;
    std::string body;
    bool overCap = false;
    bool offline = false;  // failed before it started: the device has no network
    Response res;          // set when it has finished
    char errbuf[CURL_ERROR_SIZE] = {};
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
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
}  // namespace

Http& Http::instance() {
    static Http h;
    return h;
}

Http::Http() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

Http::~Http() {
    for (auto& t : transfers_)
        if (t->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

int Http::Send(Request r, Callback cb) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    t->req = std::move(r);
    if (t->req.shownUrl.empty()) t->req.shownUrl = t->req.url;
    t->cb = std::move(cb);
    if (offlineNow()) {
        t->offline = true;  // answered on the next poll, never from inside Send
    } else {
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t->req.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The loopback never goes through a proxy.
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        long ms = static_cast<long>(std::clamp(t->req.timeoutSeconds, 0.001, 3600.0) * 1000.0);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->req.maxBody));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        for (const auto& h : t->req.headers) t->headers = curl_slist_append(t->headers, h.c_str());
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (t->req.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->req.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->req.body.size()));
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
        kick_ = true;  // the next poll starts it
    }
    int id = t->id;
    transfers_.push_back(std::move(t));
    return id;
}

void Http::Cancel(int id) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
        if ((*it)->id == id) {
            if ((*it)->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
            transfers_.erase(it);
            return;
        }
}

double Http::idleFor(const Scene&) const { return transfers_.empty() ? std::numeric_limits<double>::infinity() : 0.0; }

std::size_t Http::inFlight() const { return transfers_.size(); }

void Http::Clear() {
    for (auto& t : transfers_)
        if (t->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    if (polling_) return;
    // A new multi handle: the connections kept open for reuse close with the old one.
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = curl_multi_init();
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
            if (t->offline) done.push_back(std::move(t));
        std::erase(transfers_, nullptr);
        // Transfers only waiting on a quiet socket are left alone: one poll over all their
        // sockets, instead of curl's look at each one, tells whether anything is to do.
        bool due = kick_;
        kick_ = false;
        if (!due && !transfers_.empty()) {
            long ms = -1;
            curl_multi_timeout(m, &ms);
            int ready = 0;
            due = ms == 0 || (curl_multi_wait(m, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
        }
        int running = 0;
        if (due) curl_multi_perform(m, &running);
        int left = 0;
        while (CURLMsg* msg = due ? curl_multi_info_read(m, &left) : nullptr) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* found = nullptr;
            for (auto& t : transfers_)
                if (t->easy == msg->easy_handle) found = t.get();
            if (!found) continue;
            Response res;
            CURLcode rc = msg->data.result;
            curl_easy_getinfo(found->easy, CURLINFO_RESPONSE_CODE, &res.code);
            if (rc == CURLE_OK) {
                res.transportOk = true;
            } else {
                res.error = found->overCap     ? "reply body over " + std::to_string(found->req.maxBody) + " bytes"
                            : found->errbuf[0] ? std::string(found->errbuf)
                                               : std::string(curl_easy_strerror(rc));
            }
            curl_multi_remove_handle(m, found->easy);
            res.body = std::move(found->body);
            found->res = std::move(res);
            take(found);
        }
        if (!done.empty() || transfers_.empty()) break;
        auto now = clock::now();
        if (now >= deadline) break;
        int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        curl_multi_poll(m, nullptr, 0, std::max(1, wait), nullptr);
        kick_ = true;
    }
    polling_ = false;
    for (auto& t : done) {
        if (t->offline) t->res.error = "no network";
        const Response& r = t->res;
        trace::Event("http", t->req.method + " " + t->req.shownUrl + " " + std::to_string(r.transportOk ? r.code : 0));
        if (t->cb) t->cb(r);
    }
}

}  // namespace eng::net

/*
 * Sends the leaderboard, time and raw requests and hands each outcome to a callback. postRequest,
 * getRequest and GetTimeOnline go through send, which turns anything but a 200 reply into nullopt;
 * rawRequest builds its own request because it passes on other statuses with their bodies. Both
 * paths refuse to send without a token and wrap the component in an Owner, which is tested when
 * the reply comes. The settings are static and read when a request is made, so a change affects
 * later requests only. Callers waiting for the time share one queue and one flag.
 */
#include "game/online/HttpController.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/net.hpp"

OnlineSettings HttpController::settings;
long HttpController::failures = 0;
double HttpController::timeoutSeconds = 60;

namespace {
// Edits `base` in place. Trailing slashes go because the request paths begin with "/". A "?" or
// "#" is refused because the path is appended to the base and would end up in its query or
// fragment.
bool checkBase(std::string& base, const char* what, std::string& why) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    bool scheme = base.rfind("http://", 0) == 0 || base.rfind("https://", 0) == 0;
    bool clean = base.size() <= 512;
    for (unsigned char c : base)
        if (c <= ' ' || c >= 0x7f || c == '?' || c == '#') clean = false;
    if (!scheme || !clean || base.size() <= 8) {
        why = std::string(what) + ": expected an http:// or https:// address without spaces, ? or #";
        return false;
    }
    return true;
}

// A request's owner: once its object is gone the callback is not made.
struct Owner {
    eng::Ref<eng::Object> object;
    bool had = false;
    explicit Owner(eng::Component* mono) {
        if (mono && mono->gameObject()) {
            object = mono->gameObject();
            had = true;
        }
    }
    // A request made without a component has `had` false and counts as alive; without that flag
    // its null object would look like one that is gone.
    bool alive() const { return !had || object.get() != nullptr; }
};

// Counts a request once: send and rawRequest report a missing token, transport faults and bad
// statuses, while the callers of send report only a 200 body that fails its checks.
void failed(const std::string& shown, const std::string& why) {
    ++HttpController::failures;
    eng::log::Info("leaderboard: " + shown + ": " + why);
}

// One request; `done` gets the body of a 200 reply, or nullopt after the one log line.
void send(const std::string& method, const std::string& url, std::string body, eng::Component* mono,
          std::function<void(std::optional<std::string>, const std::string& shown)> done) {
    std::string shown = HttpController::Shown(url);
    Owner owner(mono);
    // Here `done` runs before send returns, so callers must have their state ready before they
    // call.
    if (HttpController::settings.token.empty()) {
        failed(shown, "no access token set; nothing sent");
        if (done) done(std::nullopt, shown);
        return;
    }
    eng::net::Request r;
    r.method = method;
    r.url = url;
    r.shownUrl = shown;
    r.timeoutSeconds = HttpController::timeoutSeconds;
    if (method == "POST") {
        r.body = std::move(body);
        r.headers = {"Content-Type: application/json"};
    }
    eng::net::Http::instance().Send(std::move(r), [owner, shown, done](const eng::net::Response& res) {
        // Comes before the failure handling, so a request whose owner is gone is neither logged
        // nor counted.
        if (!owner.alive()) return;
        if (!res.transportOk) failed(shown, res.error);
        else if (res.code != 200) failed(shown, "status " + std::to_string(res.code));
        if (!res.transportOk || res.code != 200) {
            if (done) done(std::nullopt, shown);
            return;
        }
        if (done) done(res.body, shown);
    });
}

struct TimeWaiter {
    Owner owner;
    HttpController::TimeCallback cb;
};
// True from the moment a time request is started until its reply is handled; callers arriving in
// between only join g_timeWaiters.
bool g_timeInFlight = false;
std::vector<TimeWaiter> g_timeWaiters;
}  // namespace

bool OnlineSettings::Check(std::string& why) {
    if (!checkBase(leaderboardBase, "leaderboard base", why) || !checkBase(timeBase, "time base", why)) return false;
    if (token.size() > 128) {
        why = "token: longer than 128 characters";
        return false;
    }
    // The token becomes a path segment of each address, and letters and digits need no escaping
    // there. An empty token passes, which leaves the game offline.
    for (unsigned char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            why = "token: only letters and digits";
            return false;
        }
    return true;
}

bool OnlineSettings::LoadFile(const std::string& path, std::string& why) {
    std::string text, reason;
    switch (eng::files::ReadFileBounded(path, kMaxSettingsFile, text, reason)) {
        case eng::files::ReadFault::Missing: return true;  // no file: the defaults stand
        case eng::files::ReadFault::Refused:
            why = path + ": cannot be read as a settings file: " + reason;
            return false;
        case eng::files::ReadFault::None: break;
    }
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = path + ": not a JSON object";
        return false;
    }
    for (auto [key, dest] : {std::pair{"leaderboard_base", &leaderboardBase}, std::pair{"time_base", &timeBase},
                             std::pair{"token", &token}}) {
        // A member absent from the file keeps its present value, so a file may set just one of the
        // three.
        auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_string()) {
            why = path + ": " + key + " is not text";
            return false;
        }
        *dest = it->get<std::string>();
    }
    // Checks all three values, including those the file did not set, and trims the bases.
    if (!Check(why)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

std::string HttpController::URI() {
    return settings.leaderboardBase + "/index.php/Velmont/brindle_login/" + settings.token;
}
// The "{0}" stays in the returned text; getRequest fills it in with the player's id.
std::string HttpController::URI_TOP_LEVEL() {
    return settings.leaderboardBase + "/index.php/Velmont/brindle_get_top/level_level_mode/100/{0}/" + settings.token;
}
std::string HttpController::URI_TOP_SURVIVAL() {
    return settings.leaderboardBase + "/index.php/Velmont/brindle_get_top/best_score_survival/100/{0}/" +
           settings.token;
}
std::string HttpController::URI_TOP_BOMB() {
    return settings.leaderboardBase + "/index.php/Velmont/brindle_get_top/best_score_bomb/100/{0}/" + settings.token;
}
std::string HttpController::URI_TIME() {
    return settings.timeBase + "/plover_game/index.php/TopPlayer/GetTimeOnline/" + settings.token;
}

std::string HttpController::Shown(const std::string& url) {
    const std::string& t = settings.token;
    // An empty search text would match at every position, so it has to be ruled out before the
    // loop.
    if (t.empty()) return url;
    std::string out = url;
    // The search resumes 7 characters on, the length of "<token>". Starting again at `p` would
    // never end for a token such as "token", which the replacement itself contains.
    for (size_t p = out.find(t); p != std::string::npos; p = out.find(t, p + 7)) out.replace(p, t.size(), "<token>");
    return out;
}

void HttpController::postRequest(eng::Component* mono, const Datas& data, PostCallback cb) {
    // The record is turned into text before the request goes out, so `data` need not outlive this
    // call.
    send("POST", URI(), data.ToJson(), mono, [cb](std::optional<std::string> body, const std::string& shown) {
        std::optional<Datas> rec;
        if (body) {
            std::string why;
            rec = Datas::Parse(*body, why);
            if (!rec) failed(shown, "reply refused: " + why);
            else eng::log::Info("leaderboard: " + shown + ": " + *body);
        }
        if (cb) cb(rec);
    });
}

void HttpController::getRequest(eng::Component* mono, const std::string& uri, int my_id, TextCallback cb) {
    std::string url = uri;
    // Only the first "{0}" is replaced; an address without one is sent as it is.
    if (auto p = url.find("{0}"); p != std::string::npos) url.replace(p, 3, std::to_string(my_id));
    send("GET", url, "", mono, [cb](std::optional<std::string> body, const std::string&) {
        if (cb) cb(std::move(body));
    });
}

void HttpController::rawRequest(eng::Component* mono, const std::string& method, const std::string& url,
                                std::string body, ReplyCallback cb) {
    std::string shown = Shown(url);
    Owner owner(mono);
    if (settings.token.empty()) {
        failed(shown, "no access token set; nothing sent");
        if (cb) cb(0, std::nullopt);
        return;
    }
    eng::net::Request r;
    r.method = method;
    r.url = url;
    r.shownUrl = shown;
    r.timeoutSeconds = timeoutSeconds;
    // 8 MiB, twice the kMaxLogBytes of DailyRules.hpp, which leaves room for what surrounds a log
    // in the reply.
    r.maxBody = 8u << 20;  // a replay's log
    if (method == "POST") {
        r.body = std::move(body);
        r.headers = {"Content-Type: application/json"};
    }
    eng::net::Http::instance().Send(std::move(r), [owner, shown, cb](const eng::net::Response& res) {
        if (!owner.alive()) return;
        if (!res.transportOk) failed(shown, res.error);
        else if (res.code != 200) failed(shown, "status " + std::to_string(res.code));
        if (!cb) return;
        // Status 0 marks a missing reply; a 404, for example, counts as a failure above yet still
        // reaches the callback with its body.
        if (!res.transportOk) cb(0, std::nullopt);
        else cb(static_cast<int>(res.code), res.body);
    });
}

void HttpController::GetTimeOnline(eng::Component* mono, TimeCallback cb) {
    // Each waiter keeps its own owner, so one that has gone is skipped without affecting the
    // others.
    g_timeWaiters.push_back({Owner(mono), std::move(cb)});
    if (g_timeInFlight) return;
    // Must be set before send: without a token the callback runs inside send and clears the flag,
    // and setting it afterwards would leave later callers waiting for a reply that never comes.
    g_timeInFlight = true;
    // Sent without an owner, as the reply serves all waiters and must arrive even if the first
    // caller's object is gone.
    send("GET", URI_TIME(), "", nullptr, [](std::optional<std::string> body, const std::string& shown) {
        std::optional<GetTimeOnlineModel> m;
        if (body) {
            std::string why;
            m = GetTimeOnlineModel::Parse(*body, why);
            if (!m) failed(shown, "reply refused: " + why);
        }
        g_timeInFlight = false;
        // The flag is cleared and the queue moved out before any callback runs, so a callback may
        // call GetTimeOnline again; that starts a new request and does not alter the list being
        // walked.
        auto waiters = std::move(g_timeWaiters);
        g_timeWaiters.clear();
        for (auto& w : waiters)
            if (w.owner.alive() && w.cb) w.cb(m ? RESULT_OK : RESULT_ERROR, m);
    });
}

std::tm HttpController::Epoch2Date(std::int64_t epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm out{};
    // Fields follow std::tm: years count from 1900 and months from 0. In a zone one hour behind
    // UTC, epoch 0 gives 23:00 on 31 December 1969, with tm_year 69.
    localtime_r(&t, &out);
    return out;
}

// Waiting callers are dropped without a callback; the settings and the time-out stay.
void HttpController::Reset() {
    g_timeInFlight = false;
    g_timeWaiters.clear();
    failures = 0;
}

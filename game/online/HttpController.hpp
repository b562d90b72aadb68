// The client of the leaderboard and time services: the five requests of the game's
// protocol, each answered through a callback on the main thread. A request belongs to a
// component: once that component's object is gone its callback is not made. Every
// failure (no network, a time-out, an HTTP error, any status but 200, a reply that fails
// the checks of Datas.hpp) is the same answer, a callback without a result, with one log
// line; nothing of such a reply is used. The settings (base addresses and the access
// token) come from the settings file of the data folder and the command line; the token
// is never written to a log or a trace (it shows as "<token>"). Without a token nothing
// is sent.
// Depends on: engine/net, the profile store, Datas.
#pragma once
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene.hpp"
#include "game/online/Datas.hpp"

struct OnlineSettings {
    std::string leaderboardBase = "http://127.0.0.1:8899";
    std::string timeBase = "http://127.0.0.1:8899";
    std::string token;  // letters and digits; empty: the game stays offline
    // Checks and tidies (a trailing "/" of a base goes). False with `why` on a bad value.
    bool Check(std::string& why);
    // Reads the members found in a settings file ("leaderboard_base", "time_base",
    // "token"); a missing file changes nothing. False with `why` on a bad file, and on
    // anything but a regular file of at most kMaxSettingsFile bytes (refused unread).
    static constexpr std::size_t kMaxSettingsFile = 64 * 1024;
    bool LoadFile(const std::string& path, std::string& why);
};

class HttpController {
public:
    static constexpr int RESULT_OK = 200;
    static constexpr int RESULT_ERROR = 101;
    static double timeoutSeconds;  // every request, wall clock (60 s)
    static constexpr const char* kSettingsFile = "online.json";

    static OnlineSettings settings;

    static std::string URI();
    static std::string URI_TOP_LEVEL();
    static std::string URI_TOP_SURVIVAL();
    static std::string URI_TOP_BOMB();
    static std::string URI_TIME();
    // An address as logs and traces show it: the token as "<token>".
    static std::string Shown(const std::string& url);

    using PostCallback = std::function<void(std::optional<Datas>)>;
    using TextCallback = std::function<void(std::optional<std::string>)>;
    using TimeCallback = std::function<void(int code, std::optional<GetTimeOnlineModel>)>;

    // POSTs `data` as JSON to URI; the callback (may be empty) gets the checked reply.
    static void postRequest(eng::Component* mono, const Datas& data, PostCallback cb);
    // GETs `uri` with "{0}" replaced by `my_id`; the callback gets the reply text.
    static void getRequest(eng::Component* mono, const std::string& uri, int my_id, TextCallback cb);
    // A request of the daily game's endpoints: the callback gets the status (0 when no
    // reply came) and the body of any reply, so that a refusal's reason can be shown.
    using ReplyCallback = std::function<void(int code, std::optional<std::string> body)>;
    static void rawRequest(eng::Component* mono, const std::string& method, const std::string& url, std::string body,
                           ReplyCallback cb);
    // The server time. At most one time request is in flight: a call while one is waits
    // for the same reply.
    static void GetTimeOnline(eng::Component* mono, TimeCallback cb);
    // The date-time `epoch` seconds after 1970-01-01 00:00:00 UTC, in local time.
    static std::tm Epoch2Date(std::int64_t epoch);

    // Requests answered as failed since start (for tests and tools).
    static long failures;
    static void Reset();  // forgets the time request in flight (tests)
};

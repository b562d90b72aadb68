// The daily game's button, status, log sending and leaderboard.
#include "game/online/DailyClient.hpp"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/trace.hpp"
#include "game/online/DailyRules.hpp"
#include "game/online/HttpController.hpp"

using nlohmann::json;
namespace P = eng::PlayerPrefs;

eng::Ref<DailyClient> DailyClient::_daily;
std::function<void(const std::string&, std::uint32_t, bool)> DailyClient::startGame;
std::function<void()> DailyClient::resumeGame;
std::function<void(const std::string&)> DailyClient::watchReplay;
std::function<long long()> DailyClient::now;

namespace {
std::string base() { return HttpController::settings.leaderboardBase + "/daily/"; }
std::string token() { return HttpController::settings.token; }
// Below 1 means the player has no id yet. Submit waits in that case.
int myId() { return P::GetInt("u_id", -1); }
// A regular file of the data folder of at most 16 MiB (a pipe, a device or a larger file
// is refused before it is read, as every file the game reads).
std::optional<std::string> readFile(const std::string& path) {
    // A refused file is logged, while the other faults give an empty result quietly. Submit treats
    // both alike.
    std::string text, why;
    const eng::files::ReadFault f = eng::files::ReadFileBounded(path, 16u << 20, text, why);
    if (f == eng::files::ReadFault::Refused) eng::log::Error("daily: cannot read " + path + ": " + why);
    if (f != eng::files::ReadFault::None) return std::nullopt;
    return text;
}
// The "error" of a refusal's body, or a line of its own.
std::string reasonOf(int code, const std::optional<std::string>& body) {
    if (body) {
        // With these arguments the parser gives back a discarded value on bad JSON instead of
        // throwing. Such a value is not an object, so the test below covers it. The other replies
        // in this class are read the same way.
        json j = json::parse(*body, nullptr, false);
        if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
    }
    // Code 0 stands for a request that got no answer, and any other code is shown as a number.
    return code == 0 ? "no reply from the server" : "status " + std::to_string(code);
}
}  // namespace

// Every day and countdown here goes through this clock, so setting `now` moves them all together.
long long DailyClient::Now() { return now ? now() : static_cast<long long>(std::time(nullptr)); }
std::string DailyClient::Today() { return daily::DayText(daily::DayOf(Now())); }
std::string DailyClient::LogPath(const std::string& day) {
    return eng::files::persistentDataPath() + "/daily/" + day + ".log";
}

// Submit runs at each start, which is when a log kept after a failed sending gets its next try.
void DailyClient::Start() {
    _daily = this;
    RefreshStatus();
    Submit();
}

void DailyClient::OnDestroy() {
    // Another instance may have taken the place since Start, and its reference must stay.
    if (_daily == this) _daily = nullptr;
}

void DailyClient::say(const std::string& tag, std::vector<std::string> args) {
    std::string shown = tag;
    // The trace text is built before `args` is moved into the notice. After the move the arguments
    // can no longer be read.
    for (const auto& a : args) shown += " " + a;
    if (notice) notice->setTag(tag, std::move(args));
    eng::trace::Event("daily", "notice " + shown);
}

// The cases go from the most settled to the least: today's game counted, today's game left
// mid-way, a streak still alive from yesterday, nothing. The order matters, because a player with
// an open game may also have a live streak.
void DailyClient::StatusTag(std::string& tag, std::vector<std::string>& args) const {
    const long today = daily::DayOf(Now());
    const auto last = daily::ParseDay(P::GetString("daily_day"));
    // Without a stored day, -10 stands in. It is neither today nor yesterday for a present-day
    // clock, so the streak comes out as 0.
    const int streak = daily::CurrentStreak(last ? *last : -10, P::GetInt("daily_streak", 0), today);
    const std::string next = daily::Countdown(daily::SecondsToNextDay(Now()));
    if (last && *last == today) {
        const int rank = P::GetInt("daily_rank", 0);
        tag = rank > 0 ? "daily.status.today.rank" : "daily.status.today";
        // Both tags get the same four arguments in the same places. The rank is passed even when
        // it is 0, so the streak and the countdown keep their positions.
        args = {std::to_string(P::GetInt("daily_score", 0)), std::to_string(rank), std::to_string(streak), next};
    } else if (P::GetString("daily_open") == daily::DayText(today)) {
        tag = "daily.status.waiting";
        args = {next};
    } else if (streak > 0) {
        // Today's game is ruled out above, so a streak over 0 means the last counted day was
        // yesterday and today's game would extend it.
        tag = "daily.status.keep";
        args = {std::to_string(streak), next};
    } else {
        tag = "daily.status.new";
        args = {next};
    }
}

void DailyClient::RefreshStatus() {
    std::string tag;
    std::vector<std::string> args;
    StatusTag(tag, args);
    if (status) status->setTag(tag, args);
    // Schedules itself again after a second, which keeps the countdown running and turns the line
    // over when the day changes.
    Invoke("RefreshStatus", 1.f, [this] { RefreshStatus(); });
}

void DailyClient::OnDailyButtonPressed() {
    if (loading) return;
    const std::string today = Today();
    // Both the key and the log file are needed to resume. If the file is gone, or the open game is
    // from an earlier day, the press goes on to ask for a seed.
    if (P::GetString("daily_open") == today && std::filesystem::exists(LogPath(today))) {
        if (resumeGame) resumeGame();
        return;
    }
    loading = true;
    if (notice) notice->setText("");
    HttpController::rawRequest(
        this, "GET", base() + "seed/" + token(), "", [this](int code, std::optional<std::string> body) {
            // Cleared before any of the returns below, so a failed reply leaves the button usable.
            loading = false;
            if (code != 200 || !body) return say("daily.notice.server", {reasonOf(code, body)});
            json j = json::parse(*body, nullptr, false);
            // Each field is tested for presence and type before it is read, since reading the
            // wrong type would throw. The last test keeps the seed within 32 bits, so the cast
            // below loses nothing.
            if (!j.is_object() || !j.contains("day") || !j["day"].is_string() || !j.contains("seed") ||
                !j["seed"].is_number_unsigned() || !j.contains("rules") || !j["rules"].is_number_integer() ||
                !daily::ParseDay(j["day"].get<std::string>()) || j["seed"].get<std::uint64_t>() > 0xffffffffULL)
                return say("daily.notice.unreadable");
            // A game played by other rules could not be compared, so it does not start.
            if (j["rules"].get<long long>() != daily::kRulesVersion) return say("daily.notice.update");
            // The day is the server's, which may differ from Today() when the device clock is off.
            // A game counts only if this day is neither the last counted one nor the one waiting
            // to be sent.
            const std::string day = j["day"].get<std::string>();
            // The first finished game of the day counts; the games after it are practice.
            const bool counts = P::GetString("daily_day") != day && P::GetString("daily_unsent") != day;
            if (startGame) startGame(day, static_cast<std::uint32_t>(j["seed"].get<std::uint64_t>()), counts);
        });
}

// Sends the one log named by "daily_unsent". The key and the file stay until an answer below 500
// arrives, and that answer is final whether it accepts or refuses the log.
void DailyClient::Submit() {
    const std::string day = P::GetString("daily_unsent");
    if (day.empty()) return;
    // The stored text becomes part of a path only when it is a real date. Anything else gives an
    // empty path and is handled like a log that cannot be read.
    const std::string path = daily::ParseDay(day) ? LogPath(day) : "";
    auto text = path.empty() ? std::nullopt : readFile(path);
    if (!text) {
        // Without a log there is nothing to send, so the key is dropped and later starts do not
        // try again.
        P::DeleteKey("daily_unsent");
        P::Save();
        return;
    }
    if (myId() < 1) return;  // sent once the leaderboard has given the player an id
    json body{{"id", myId()}, {"uname", P::GetString("u_name", "Player")}, {"log", *text}};
    HttpController::rawRequest(this, "POST", base() + "submit/" + token(), body.dump(),
                               [this, day, path](int code, std::optional<std::string> reply) {
                                   if (code == 0 || code >= 500) return;  // kept for the next start
                                   std::string result;
                                   if (code == 200 && reply) {
                                       json j = json::parse(*reply, nullptr, false);
                                       if (j.is_object() && j.contains("position") && j["position"].is_number_integer())
                                           P::SetInt("daily_rank", j["position"].get<int>());
                                       result = "accepted";
                                   } else {
                                       result = "refused: " + reasonOf(code, reply);
                                   }
                                   P::SetString("daily_result", result);
                                   // Another day's game may have been finished while the request
                                   // was out. Its key must survive, so only the day just answered
                                   // is removed.
                                   if (P::GetString("daily_unsent") == day) P::DeleteKey("daily_unsent");
                                   P::Save();
                                   std::error_code ec;
                                   // The error code form does not throw, so a file already gone
                                   // does no harm.
                                   std::filesystem::remove(path, ec);
                                   eng::trace::Event("daily", "sent " + day + " " + result);
                                   // Shows a newly stored rank at once.
                                   RefreshStatus();
                               });
}

void DailyClient::ShowRanks() {
    if (ranks) {
        ranks->SetActive(true);
        ranks->SetAsLastSibling();
    }
    if (ranksList) ranksList->setText("...");
    loading = true;
    const std::string day = Today();
    HttpController::rawRequest(
        this, "GET", base() + "top/" + day + "/" + std::to_string(myId()) + "/" + token(), "",
        [this](int code, std::optional<std::string> body) {
            loading = false;
            // Emptied before the reply is looked at, so a failed request leaves no old rows
            // behind.
            rows.clear();
            // A status other than 200 gives a null value and bad JSON a discarded one. Neither is
            // an object, so both end in the message below.
            json j = code == 200 && body ? json::parse(*body, nullptr, false) : json();
            if (!j.is_object() || !j.contains("list") || !j["list"].is_array()) {
                if (ranksList) ranksList->setText("The list cannot be shown:\n" + reasonOf(code, body));
                return;
            }
            std::string text;
            for (const auto& r : j["list"]) {
                // An entry without a name is left out, and the rest of the list is still shown.
                if (!r.is_object() || !r.contains("uname") || !r["uname"].is_string()) continue;
                std::string row = std::to_string(r.value("position", 0)) + ". " + r["uname"].get<std::string>() + "  " +
                                  std::to_string(r.value("score", 0));
                rows.push_back(row);
                // `rows` keeps each accepted entry, while the popup's text stops after the first
                // ten.
                if (rows.size() <= 10) text += row + "\n";
            }
            if (rows.empty()) text = "No game checked yet today\n";
            if (j.contains("mine") && j["mine"].is_array() && !j["mine"].empty() && j["mine"][0].is_object()) {
                const auto& m = j["mine"][0];
                text += "You: #" + std::to_string(m.value("position", 0)) + "  " + std::to_string(m.value("score", 0));
                // The status line reads this key, so opening the list also brings the rank there
                // up to date.
                P::SetInt("daily_rank", m.value("position", 0));
                P::Save();
            }
            if (ranksList) ranksList->setText(text);
        });
}

void DailyClient::CloseRanks() {
    if (ranks) ranks->SetActive(false);
}

void DailyClient::Watch(bool best) {
    if (loading) return;
    loading = true;
    // In the replay address "0" asks for the best game and any other value is a player's id.
    const std::string who = best ? "0" : std::to_string(myId());
    HttpController::rawRequest(this, "GET", base() + "replay/" + Today() + "/" + who + "/" + token(), "",
                               [this](int code, std::optional<std::string> body) {
                                   loading = false;
                                   json j = code == 200 && body ? json::parse(*body, nullptr, false) : json();
                                   if (!j.is_object() || !j.contains("log") || !j["log"].is_string())
                                       return say("daily.notice.nothing", {reasonOf(code, body)});
                                   if (watchReplay) watchReplay(j["log"].get<std::string>());
                               });
}

void DailyClient::ShareDaily() {
    const long today = daily::DayOf(Now());
    const auto last = daily::ParseDay(P::GetString("daily_day"));
    // Only a counted game of today can be shared. A practice game does not alter "daily_day", so
    // it cannot open this path.
    if (!last || *last != today) return say("daily.notice.first");
    const int streak = daily::CurrentStreak(*last, P::GetInt("daily_streak", 0), today);
    eng::host::ShareText(daily::ShareText(daily::DayText(today), P::GetInt("daily_score", 0), streak));
}

// The daily game on the selection screen: the DAILY button (fetches the day's seed from
// the server, then asks the app to start the day's game, or the game left mid-way), the
// status line under it (the streak and its reminder, the time until the next daily, the
// day's score and rank), the sending of a finished game's log, kept in the data folder
// until the server has answered, and the daily leaderboard (the top list with the
// player's rank, watching the best game or the player's own, the share text).
// Profile keys (the player's store): "daily_day" (text, the day of the last counted game),
// "daily_score", "daily_streak", "daily_unsent" (text, the day of a finished log not sent
// yet), "daily_open" (text, the day of a game left mid-way), "daily_rank" (0: none yet),
// "daily_result" (text, the server's last answer to a log).
// Depends on: HttpController, the log's rules (DailyRules), the preference store, host.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/scene.hpp"

class DailyClient : public eng::Component {
public:
    static eng::Ref<DailyClient> _daily;
    // Set by the app: start the day's game (`counts`: the first of the day), resume the
    // one left mid-way, watch a log.
    static std::function<void(const std::string& day, std::uint32_t seed, bool counts)> startGame;
    static std::function<void()> resumeGame;
    static std::function<void(const std::string& logText)> watchReplay;
    // The clock the daily game reads (epoch seconds); tests fix it.
    static std::function<long long()> now;
    static long long Now();
    static std::string Today();
    // Where the logs live, inside the data folder; the log of day D is "daily/D.log".
    static std::string LogPath(const std::string& day);

    eng::Ref<eng::Text> status;     // "DailyStatus"
    eng::Ref<eng::Object> ranks;    // the "DailyRanks" popup
    eng::Ref<eng::Text> ranksList;  // "DailyRanksList"
    eng::Ref<eng::Text> notice;     // "DailyNotice"
    std::string bestLogDay;
    bool loading = false;           // a request of the button or the list is out
    std::vector<std::string> rows;  // the list as shown

    void Start() override;
    void OnDestroy() override;

    void OnDailyButtonPressed();
    void ShowRanks();
    void CloseRanks();
    void Watch(bool best);
    void ShareDaily();
    void Submit();  // sends the unsent log, if any
    void RefreshStatus();
    // The status line's text: its tag and arguments.
    void StatusTag(std::string& tag, std::vector<std::string>& args) const;

private:
    void say(const std::string& tag, std::vector<std::string> args = {});
};

// The daily game's rules that need no scene: the UTC day, the day's seed, the version of
// the play rules a log was made with, the input log (its text form, read back with every
// check), the streak of days played and the share text.
// Limits: the day is the UTC calendar day; days are counted from 1970-01-01 (day 0).
// Depends on: the standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace daily {

// The rules a log replays under. Raised whenever play changes (the golden replays
// change): a log made under other rules is refused, as it would not replay the same.
constexpr int kRulesVersion = 1;
// The longest game a log may hold, in 1/60 s frames (20 minutes), and the most events.
constexpr long kMaxFrames = 20L * 60 * 60;
constexpr std::size_t kMaxEvents = 200000;
constexpr std::size_t kMaxLogBytes = 4u << 20;

// Days since 1970-01-01 of the UTC day holding `epoch` (seconds).
long DayOf(long long epoch);
// "YYYY-MM-DD" of a day number, and back (nullopt for anything else).
std::string DayText(long day);
std::optional<long> ParseDay(const std::string& text);
// Seconds from `epoch` to the start of the next UTC day.
long long SecondsToNextDay(long long epoch);
// "HH:MM:SS" of a count of seconds (clamped at 0).
std::string Countdown(long long seconds);

// SHA-256 and HMAC-SHA-256 (the day's seed is a keyed hash: without the secret the seed
// of a coming day cannot be known).
std::array<std::uint8_t, 32> Sha256(const std::string& data);
std::array<std::uint8_t, 32> HmacSha256(const std::string& key, const std::string& message);
// The seed of the day `day` ("YYYY-MM-DD") under `secret`.
std::uint32_t SeedOf(const std::string& secret, const std::string& day);

// One input event of a daily game, at the frame (0 = the first frame of the game) on which
// the game saw it.
struct Event {
    enum Kind : char { Down = 'd', Move = 'm', Up = 'u', Back = 'b', Background = 'p', Foreground = 'f' };
    long frame = 0;
    Kind kind = Down;
    float x = 0, y = 0;  // canvas pixels (pointer events only)
};

// The log: the header, the events in frame order and, once the game is over, its end.
struct Log {
    std::string day;  // "YYYY-MM-DD"
    std::uint32_t seed = 0;
    int rules = kRulesVersion;
    std::vector<Event> events;
    bool ended = false;
    long endFrame = 0;  // the frame on which the game-over screen opened
    long score = 0;

    // The header lines (written once, first).
    std::string HeaderText() const;
    static std::string EventLine(const Event& e);
    static std::string EndLine(long frame, long score);
    std::string Text() const;  // the whole log
    // Reads a log; nullopt with `why` (one line naming the fault) on a bad one. A log
    // without its end line reads (a game not over yet) with `ended` false.
    static std::optional<Log> Parse(const std::string& text, std::string& why);
};

// The streak after a counted game on `today`, given the day of the last counted game
// and the streak then: the next day in a row adds one, the same day keeps it, a gap
// starts again at 1.
int NextStreak(long lastDay, int streak, long today);
// The streak as it stands on `today` (0 once a day has been missed).
int CurrentStreak(long lastDay, int streak, long today);
// The text a player shares after the day's game.
std::string ShareText(const std::string& day, long score, int streak);

}  // namespace daily

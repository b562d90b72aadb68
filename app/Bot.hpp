// A player that plays whole games by itself through the real pointer path: it picks a
// tray shape that fits and drops it where it fits (preferring drops that clear lines),
// and goes through the app around play as a player does: now and then it pauses and
// resumes, goes to the background and back, leaves through Home and resumes the saved
// game by picking its mode again, at the revive offer it watches the video to the end, closes it early or
// declines, and on the game-over screen it replays or goes home and picks the mode again.
// When the board gets tight it uses a skill (rotate, exchange or bomb, and in Time mode
// the time skill when the clock runs low), buying charges with stars when it has them
// and by a rewarded video otherwise.
// Three skills: the greedy bot takes the drop that clears the most lines now; the planning
// bot (BotPlan.hpp) looks through the whole tray before each drop, as a good player does;
// the person bot plays as a person does: it looks one shape ahead (each place of a shape
// with the best place of one other shape after it, never the whole tray), now and then
// takes a worse place than it could or drops carelessly, and takes its time between drops
// on the game's clock, so that a level's game time is a person's.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "app/BotPlan.hpp"
#include "engine/scene.hpp"

enum class BotSkill { Greedy, Plan, Person };

class Bot {
public:
    // Without `pickFirstMode` the bot leaves the selection screen to the player until
    // its first game has started.
    Bot(std::uint32_t seed, int games, bool pickFirstMode = true, BotSkill skill = BotSkill::Greedy)
        : rng_(seed), personRng_(seed ^ 0x5eed9e75u), target_(games), pickMode_(pickFirstMode), skill_(skill) {}
    // Fills this frame's input; returns false once the games are played.
    bool Next(eng::FrameInput& in);
    int games() const { return games_; }
    long drops() const { return drops_; }
    double meanScore() const { return games_ ? double(totalScore_) / games_ : 0; }
    // Skills used (taps that used one), charges bought with stars, videos asked for a skill.
    int skillsUsed() const { return skillsUsed_; }
    int skillsBought() const { return skillsBought_; }
    int skillVideos() const { return skillVideos_; }
    // A bound on each game, in game time (60 frames a second; 0, the default, is none):
    // past it the bot plays to lose (the drops that clear the fewest lines, no skill, no
    // revive), so that a player that never loses still ends its games. Games cut short
    // so far: gamesCut().
    void setGameSecondsLimit(long seconds) { gameFramesLimit_ = seconds * 60; }
    long gameSecondsLimit() const { return gameFramesLimit_ / 60; }
    int gamesCut() const { return gamesCut_; }
    // The planning and person bots: the mean points of their drops (the squares, the lines'
    // bonus and the barriers' points each drop makes, as they read the board); 0 for the
    // greedy bot.
    double pointsPerDrop() const { return pointedDrops_ ? double(dropPoints_) / double(pointedDrops_) : 0; }

private:
    bool handleScreens(eng::FrameInput& in);
    bool play(eng::FrameInput& in);
    bool waitWithoutMove();
    // The skills: the bar's popups answered, a skill tapped when the board gets tight,
    // the armed bomb's cell. True when this frame's input is given.
    bool skillPopups(eng::FrameInput& in);
    bool useSkill(eng::FrameInput& in, int bestLines);
    // The planning bot's turn: true when it dropped or waits this frame, false when its
    // plan does not fit the game's board (the greedy rule then plays).
    bool planDrop(eng::FrameInput& in);
    // The person bot's turn: it thinks for a while (game time), then weighs every place of
    // every tray shape by the board it would leave with one more shape placed after it,
    // and picks one, not always the best.
    // True when it dropped or waits this frame.
    bool personDrop(eng::FrameInput& in);
    // The person's pause before its next drop, in frames (see Bot.cpp).
    long thinkTime(bool newTray, bool tight);
    // A uniform number in [0, 1) from the person's own generator: the same on every
    // standard library, so that a seed replays.
    double personUniform();
    // True once the same screen has been up for `frames` frames (taps wait for popups
    // to finish opening).
    bool settled(const std::string& what, int frames);

    std::mt19937 rng_;
    std::mt19937 personRng_;  // the person bot's choices and pauses, apart from the rest
    int target_;
    int games_ = 0;
    long drops_ = 0;
    long long totalScore_ = 0;
    long idleFrames_ = 0;
    std::string seen_;
    int seenFrames_ = 0;
    bool countedThisEnd_ = false;
    bool pausedThisGame_ = false;
    bool awayThisGame_ = false;  // this play screen has been to the background and back
    int awayFrames_ = 0;         // frames left in the background
    bool pickMode_ = true;
    BotSkill skill_ = BotSkill::Greedy;
    // The planning bot's forecast of the board once its last drop's lines are gone: it
    // looks again when the board shows it (or the drop's item step has run).
    botplan::Board expect_;
    bool expecting_ = false;
    // The rest of the plan for this tray: the shapes still to place and where; followed
    // while the board is as forecast.
    std::vector<std::pair<botplan::Shape, botplan::Placement>> rest_;
    bool finishing_ = false;      // the last game is over: let its screen settle, then stop
    int pauses_ = 0;              // pauses so far, which choose resume, restart or home
    bool answeredOffer_ = false;  // the revive offer on screen has had its tap
    bool sawSettings_ = false;    // this game-over screen's settings visit is done
    bool answeredShop_ = false;   // the skill shop on screen has had its purchase or video
    int lastSkillMove_ = -1000;   // the drop count of the play screen at the last skill tap
    int skillTurn_ = 0;           // which skill the next tight board asks for
    int skillsUsed_ = 0, skillsBought_ = 0, skillVideos_ = 0;
    int usesLeft_ = 0;          // the per-game uses left of the four skills, last frame
    long gameFramesLimit_ = 0;  // setGameSecondsLimit; 0: none
    long gameFrames_ = 0;       // frames of this game so far (from its play screen's start)
    bool losing_ = false;       // this game went past the bound: played to its end
    int gamesCut_ = 0;
    long thinkLeft_ = -1;  // the person bot: frames left before its drop; -1: not yet thinking
    int lastTrayCount_ = -1;
    long long dropPoints_ = 0;  // pointsPerDrop
    long pointedDrops_ = 0;     // the person bot: touchable tray shapes at its last look
};

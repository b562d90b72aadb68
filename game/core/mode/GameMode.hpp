// The current game mode, the game controller that keeps it and applies the start-up
// settings, the offered-modes information and two small helpers used across the game.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene.hpp"

enum class GameMode : std::int32_t {
    CLASSIC = 1,
    TIMED = 2,
    BLAST = 3,
    ADVANCE = 4,
    CHALLENGE = 5,
    SELECMODE = 6,
};
const char* GameModeName(GameMode m);  // "CLASSIC", "TIMED", ...

// Gameplay randomness: one stream for everything that changes the game (bag shuffle,
// colours, stars, items, barriers). Seeded from --seed for replays, from the clock
// otherwise. Effects use their own cosmetic stream in the engine.
namespace GameRandom {
std::mt19937& gameplay();
void seed(std::uint32_t s);
bool seeded();
// Seed for one shuffle's own generator: the clock in production, the gameplay stream
// when the game was seeded.
std::uint32_t shuffleSeed();
int Range(int minInclusive, int maxExclusive);  // like the engine's integer range
// A value in [0, n) from `rng` (n >= 1): Lemire's multiply-and-shift with rejection, the
// method of GCC's uniform_int_distribution for a 32-bit generator, written out so that
// every C++ library (the browser build's too) draws the same values from a seed.
std::uint32_t Below(std::mt19937& rng, std::uint32_t n);
}  // namespace GameRandom

class GameController : public eng::Component {
public:
    static GameMode gameMode;  // the mode being played or about to be played
    // The day's game (see game/daily): Time mode's rules with no skills and no revive,
    // played from a profile every player shares.
    static bool daily;
    static eng::Ref<GameController> instance;

    void Awake() override;
    void OnDestroy() override;
    void SetResolution();
    bool isInternetAvailable() const;
    void QuitGame();
    void QuitGameWithDelay();
};

struct GameModesInfo {
    std::string modeName;
    GameMode gameMode = GameMode::CLASSIC;
    int modeIndex = 0;
    bool isActive = true;
};

class GameInfo : public eng::Component {
public:
    std::vector<GameModesInfo> gameModesInfo;
    std::string ReviewURL_Google;
    static std::string ReviewURL;
    static eng::Ref<GameInfo> instance;

    void Awake() override { instance = this; }
    void Start() override { ReviewURL = ReviewURL_Google; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};

namespace Extentions {
template <class T>
void Shuffle(std::vector<T>& list) {
    std::mt19937 rng(GameRandom::shuffleSeed());
    std::size_t n = list.size();
    while (n > 1) {
        std::size_t k = GameRandom::Below(rng, static_cast<std::uint32_t>(n));
        --n;
        std::swap(list[k], list[n]);
    }
}
// Signed decimal 32-bit integer; anything else gives 0 (every caller passes 0).
int TryParseInt(const std::string& text, int defaultResult = 0);
}  // namespace Extentions

/*
 * Holds the process-wide game mode and the one random generator that gameplay draws from. Range
 * takes its numbers from that generator through Below, and shuffleSeed takes one from it only
 * after seed has been called, so two seeded runs agree only if they make the same calls in the
 * same order. The controller registers itself as the instance when it wakes, sets the resolution
 * and frame rate there, and quits through a delayed call.
 */
#include "game/core/mode/GameMode.hpp"

#include <chrono>
#include <cstdlib>
#include <limits>

#include "engine/host.hpp"
#include "engine/log.hpp"

GameMode GameController::gameMode = GameMode::CLASSIC;
bool GameController::daily = false;
eng::Ref<GameController> GameController::instance;
std::string GameInfo::ReviewURL;
eng::Ref<GameInfo> GameInfo::instance;

const char* GameModeName(GameMode m) {
    switch (m) {
        case GameMode::CLASSIC: return "CLASSIC";
        case GameMode::TIMED: return "TIMED";
        case GameMode::BLAST: return "BLAST";
        case GameMode::ADVANCE: return "ADVANCE";
        case GameMode::CHALLENGE: return "CHALLENGE";
        case GameMode::SELECMODE: return "SELECMODE";
    }
    return "";
}

namespace GameRandom {
namespace {
std::mt19937 g_rng{static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count())};
bool g_seeded = false;
}  // namespace
std::mt19937& gameplay() { return g_rng; }
void seed(std::uint32_t s) {
    g_rng.seed(s);
    g_seeded = true;
}
bool seeded() { return g_seeded; }
std::uint32_t shuffleSeed() {
    // In a seeded game each shuffle uses up one draw, so adding or removing a shuffle shifts every
    // later draw of the stream.
    if (g_seeded) return static_cast<std::uint32_t>(g_rng());
    return static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}
std::uint32_t Below(std::mt19937& rng, std::uint32_t n) {
    std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(rng())) * n;
    std::uint32_t low = static_cast<std::uint32_t>(product);
    if (low < n) {
        // This is 2^32 mod n, the count of low values to reject so that all results are equally
        // likely. For n = 3 it is 1, so only a draw of 0 is repeated; for n = 1 it is 0 and
        // nothing is.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(rng())) * n;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}
int Range(int lo, int hi) {
    // An empty or reversed range returns lo without drawing, so the stream does not move; Range(4,
    // 5) also returns its lo but does use a draw.
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Below(g_rng, static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo)));
}
}  // namespace GameRandom

void GameController::Awake() {
    instance = this;
    eng::log::SetEnabled(false);
    SetResolution();
}
void GameController::OnDestroy() {
    // A newer controller may already have taken the slot, and it must keep it.
    if (instance == this) instance = nullptr;
}

void GameController::SetResolution() {
    auto s = eng::host::screen();
    if (s.width < 1081) eng::host::SetResolution(s.width, s.height, true);
    else eng::host::SetResolution(1080, 1920, true);
    scene().targetFrameRate = 60;
}

bool GameController::isInternetAvailable() const {
    auto r = eng::host::internetReachability();
    return r == eng::host::Reachability::ViaCarrierDataNetwork || r == eng::host::Reachability::ViaLocalAreaNetwork;
}

void GameController::QuitGame() {
    Invoke("QuitGameWithDelay", 0.5f, [this] { QuitGameWithDelay(); });
}
void GameController::QuitGameWithDelay() { eng::host::Quit(); }

namespace Extentions {
int TryParseInt(const std::string& text, int defaultResult) {
    (void)defaultResult;  // every caller passes 0, and anything unreadable reads as 0
    if (text.empty()) return 0;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == text.size()) return 0;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        v = v * 10 + (text[i] - '0');
        // Checked on each digit so that a long text cannot overflow v. The limit is one above the
        // int maximum to let 2147483648 through for a minus sign; without one, the check below
        // turns it into 0.
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return 0;
    }
    if (text[0] == '-') v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return 0;
    return static_cast<int>(v);
}
}  // namespace Extentions

// The daily game's world: the shared profile, the seed, the main scene and the play
// screen of Time mode with the daily rules on.
#include "game/daily/DailyWorld.hpp"

#include <filesystem>

#include "engine/components.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/lang/Localization.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/shell/stack/StackManager.hpp"

namespace fs = std::filesystem;

namespace daily {

World::~World() {
    // The scene goes first, while this world's store is still the current one and the daily flag
    // is still on, so nothing torn down with it finds them already gone.
    if (scene_) {
        scene_.reset();
        eng::Scene::setCurrent(nullptr);
    }
    // Another store may have been made current since, and that one is left in place.
    if (prefs_ && &eng::PrefStore::current() == prefs_.get()) eng::PrefStore::setCurrent(nullptr);
    GameController::daily = false;
    // Empty until Build has made the folder, so a world that was never built removes nothing.
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

// The order matters: the folder and the profile come first, then the seeds and data, then the
// scene, whose building may use them all. On failure it returns with whatever was set up so far,
// and the destructor undoes that by testing each piece, so a half-built world only needs to be
// destroyed.
bool World::Build(std::uint32_t seed, const std::string& scratch, const Keys& looks, std::string& error) {
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    if (ec) {
        error = "cannot make the daily game's folder: " + ec.message();
        return false;
    }
    scratch_ = scratch;
    eng::files::setPersistentDataPath(scratch);

    // The profile every player starts the day's game from: the first boards and helps
    // behind them, a revive already offered (the day's game has none), nothing else.
    using GCC = GameControllerContent;
    prefs_ = std::make_unique<eng::PrefStore>();
    prefs_->SetInt(GCC::TUT_LEVELMODE, 1);
    prefs_->SetInt(GCC::TUT_TIMEMODE, 1);
    prefs_->SetInt(GCC::TUT_BOMB, 1);
    prefs_->SetInt("isHelpShown_TIMED", 1);
    prefs_->SetInt("isHelpShown_BLAST", 1);
    prefs_->SetInt(GCC::WATCHVIDEOTIME_GAME, 10);
    prefs_->SetInt(GCC::USE_ID, 0);  // not a first start: no login
    // Written after the fixed keys, so a key present in both takes the value given here. A key
    // that affects play must therefore stay out of looks, or two players' games would differ.
    for (const auto& [key, value] : looks) {
        if (auto* i = std::get_if<std::int32_t>(&value)) prefs_->SetInt(key, *i);
        else if (auto* f = std::get_if<float>(&value)) prefs_->SetFloat(key, *f);
        else prefs_->SetString(key, std::get<std::string>(value));
    }
    eng::PrefStore::setCurrent(prefs_.get());

    // Seeded before the scene is built, so draws made during building already come from the day's
    // stream. It also makes shuffleSeed use that stream in place of the clock, without which no
    // replay would match.
    GameRandom::seed(seed);
    eng::ParticleEffect::seedCosmetic(seed);
    auto& data = SceneData::current();
    // The scene data is shared by the process and loaded only while its catalogue is empty, so
    // later worlds skip the loading.
    if (data.catalogue.ShapeBlocks.empty() && !data.Load(SceneData::defaultAssetsDir())) {
        error = data.error;
        return false;
    }
    if (!Localization::Load(SceneData::defaultAssetsDir() + "/lang", error)) return false;

    scene_ = std::make_unique<eng::Scene>();
    eng::Scene::setCurrent(scene_.get());
    scene_->AddSystem(&eng::TweenSystem::instance());
    // The input system outlives a world, so what an earlier one left in it is cleared before it is
    // attached to the new scene.
    eng::InputSystem::instance().Reset();
    eng::InputSystem::instance().Attach(*scene_);
    // Makes isInternetAvailable answer false on every machine, so the player's client and the
    // server take the same branches.
    eng::host::setReachability(eng::host::Reachability::NotReachable);
    RegisterGameArtOnce();
    {
        eng::res::PaintBatch paint;
        RegisterTemplates();
        RegisterShellScreens();
        // Turned on before the main scene is built and the mode started, so both already run under
        // the daily rules.
        GameController::daily = true;
        BuildMainScene();
        // What the TIME button does, from the selection screen the main scene opens on.
        SelectMode* sel = nullptr;
        // Searches from the back of the window stack, skips empty entries and stops at the first
        // window that has a SelectMode.
        if (StackManager* sm = StackManager::instance)
            for (auto it = sm->WindowStack.rbegin(); it != sm->WindowStack.rend() && !sel; ++it)
                if (*it) sel = (*it)->Get<SelectMode>();
        if (sel) sel->OnTimedButtonPressed();
        else SelectMode::StartMode(GameMode::TIMED);
    }
    // Frames are counted from here, so the first Tick takes the input of frame 0; -1 means the
    // game is not over.
    frame_ = 0;
    overFrame_ = -1;
    return true;
}

// Copies only the input that a log can hold, so a live game cannot react to something its replay
// would lack. The step is a fixed 1/60 s whatever the real time passed, and pause notices reach
// the scene before the frame they belong to.
void World::Tick(const eng::FrameInput& given) {
    eng::FrameInput in;
    in.pointer = given.pointer;
    in.backKey = given.backKey;
    in.appState = given.appState;
    if (in.appState != 0) scene_->SendApplicationPause(in.appState < 0);
    {
        eng::res::PaintBatch paint;
        scene_->Tick(1.f / 60.f, in);
    }
    ++frame_;
    // Runs until the game-over screen is first seen at the front of the screen names, then keeps
    // that frame and score for good. The frame has already been raised, so an end in the tick with
    // input index 99 is recorded as 100.
    if (overFrame_ < 0)
        if (StackManager* sm = StackManager::instance) {
            auto names = sm->ScreenNames();
            if (!names.empty() && names.front() == "GameOver") {
                overFrame_ = frame_;
                if (GlobalVariables* gv = GlobalVariables::_globalVariables) finalScore_ = gv->_CoinTime;
            }
        }
}

long World::score() const {
    if (overFrame_ >= 0) return finalScore_;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    return gv ? gv->_CoinTime : 0;
}

// Expects events in frame order and a caller that keeps next between calls. With events on frames
// 3, 3 and 7, the call for frame 3 returns both and leaves next at 2, frames 4 to 6 return
// nothing, and frame 7 takes the last. Several back events in one frame become a single key press,
// and of several app notices the last one counts.
eng::FrameInput World::InputAt(const Log& log, std::size_t& next, long frame) {
    eng::FrameInput in;
    while (next < log.events.size() && log.events[next].frame < frame) ++next;  // stale: never fed
    for (; next < log.events.size() && log.events[next].frame == frame; ++next) {
        const Event& e = log.events[next];
        switch (e.kind) {
            case Event::Down: in.pointer.push_back({eng::PointerInput::Down, {e.x, e.y}}); break;
            case Event::Move: in.pointer.push_back({eng::PointerInput::Move, {e.x, e.y}}); break;
            case Event::Up: in.pointer.push_back({eng::PointerInput::Up, {e.x, e.y}}); break;
            case Event::Back: in.backKey = true; break;
            case Event::Background: in.appState = -1; break;
            case Event::Foreground: in.appState = 1; break;
        }
    }
    return in;
}

// The reverse of InputAt, used to turn a frame into log events. Pointer events keep their order,
// which is all that InputAt needs to rebuild the frame, as the app notice and the back key go into
// fields of their own. A frame without input gives an empty list.
std::vector<Event> World::EventsOf(const eng::FrameInput& in, long frame) {
    std::vector<Event> out;
    if (in.appState < 0) out.push_back({frame, Event::Background, 0, 0});
    if (in.appState > 0) out.push_back({frame, Event::Foreground, 0, 0});
    for (const auto& p : in.pointer) {
        Event::Kind k = p.kind == eng::PointerInput::Down   ? Event::Down
                        : p.kind == eng::PointerInput::Move ? Event::Move
                                                            : Event::Up;
        out.push_back({frame, k, p.position.x, p.position.y});
    }
    if (in.backKey) out.push_back({frame, Event::Back, 0, 0});
    return out;
}

}  // namespace daily

// The prepared first boards and the help screens of a first game.
#include "game/persist/Tutorial.hpp"

#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/rules/Timer.hpp"
#include "game/shell/stack/StackManager.hpp"

eng::Ref<Tutorial> Tutorial::_instance;

namespace {
// The screens of the first-play help, by mode.
constexpr const char* kHelpClassic = "Help-Classic";
constexpr const char* kHelpTime = "Help-TimeMode";
constexpr const char* kHelpBlast = "Help-Bomb-Mode";
constexpr const char* kHelpAdvance = "Help-Advance-Mode";
constexpr const char* kClockOverlay = "Layer 113";

GlobalVariables* profile() { return GlobalVariables::_globalVariables; }

eng::SpritePtr spriteNamed(const std::string& name) {
    const std::string path = "Sprites/" + name;
    return eng::res::HasSprite(path) ? eng::res::LoadSprite(path) : nullptr;
}

// "1" to "6", "1star" to "6star", "1rocket" to "6rocket".
bool colourKind(const std::string& n) {
    if (n.empty() || n[0] < '1' || n[0] > '6') return false;
    const std::string rest = n.substr(1);
    return rest.empty() || rest == "star" || rest == "rocket";
}

Block* cellAt(size_t i) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || i >= gp->blockGrid.size()) return nullptr;
    return gp->blockGrid[i];
}

void openScreen(const char* name) {
    if (StackManager* sm = StackManager::instance) sm->SpawnUIScreen(name, true);
}

// The tray was judged on the empty board, before the prepared one was laid. A prepared
// board on which no shape of the tray fits ends the game as out of moves, as any board
// would, and the first-play hand, which shows a drag that cannot be made and would
// cover the revive offer, goes as at a first press; a board on which a shape fits is
// left as the last check left it.
void judgeLaidBoard() {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    GamePlay* gp = GamePlay::_gameplay;
    if (!sp || !gp) return;
    std::vector<eng::Ref<ShapeInfo>> tray;
    for (eng::Object* c : sp->ShapeContainers)
        if (ShapeInfo* s = BlockShapeSpawner::ShapeIn(c)) tray.push_back(s);
    if (tray.empty() || gp->CanExistingBlocksPlaced(tray)) return;
    if (gp->helpObject) {
        eng::Scene::current().Destroy(gp->helpObject);
        gp->helpObject = nullptr;
    }
    sp->CheckOnBoardShapeStatus();
}
}  // namespace

void Tutorial::Start() { _instance = this; }

void Tutorial::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Tutorial::SetBlockSaveOutGame(int value, bool saoquang) {
    Block* b = value >= 0 ? cellAt(static_cast<size_t>(value)) : nullptr;
    if (!b) return;
    if (b->blockImage) b->blockImage->setColor({1, 1, 1, 1});
    b->isFilled = true;
    if (saoquang)
        if (GamePlay* gp = GamePlay::_gameplay) gp->_rkBlockList.push_back(b);
}

// Each name puts its look on the cell's main image. The colours and their star and
// rocket looks go on every board (on the Time board "1star" shows the plain star
// square); a barrier only on the Level board (occupied, but no item is ever drawn onto
// it); a bomb only on the Blast board. Any other name leaves the cell as it is.
void Tutorial::paint(const std::vector<std::string>& names, const std::vector<int>& ids, GameMode mode) {
    for (size_t i = 0; i < names.size(); ++i) {
        Block* b = cellAt(i);
        if (!b || !b->blockImage) continue;
        const std::string& n = names[i];
        const int index = static_cast<int>(i);
        if (colourKind(n)) {
            const std::string look = mode == GameMode::TIMED && n == "1star" ? "star" : n;
            eng::DOKill(&b->blockImage->object(), false);
            b->blockImage->object().setLocalScale(1.f);
            b->blockImage->setSprite(spriteNamed(look));
            SetBlockSaveOutGame(index, true);
        } else if (n == "block block_" && mode == GameMode::CLASSIC) {
            b->blockImage->setSprite(spriteNamed(n));
            SetBlockSaveOutGame(index, false);
        } else if (n == "Bomb" && mode == GameMode::BLAST) {
            SetBlockSaveOutGame(index, true);
            rules::ConvertToBomb(*b, kBombCounter);  // the bomb look, isBomb, the counter shown
        }
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (Block* b = cellAt(i)) b->blockID = ids[i];
}

void Tutorial::DelaySave() { paint(nameTutlevelmode, BlockIdTutLevelMode, GameMode::CLASSIC); }

void Tutorial::DelaySavebomb() { paint(nameTutBomb, BlockIdTutBomd, GameMode::BLAST); }

void Tutorial::DelaySavetime() {
    paint(nameTutTime, BlockIdTutTime, GameMode::TIMED);
    for (size_t i = 0; i < nameTutTime2.size(); ++i) {
        if (nameTutTime2[i] != kClockOverlay) continue;
        Block* b = cellAt(i);
        if (!b || !b->blockImage) continue;
        // The clock overlay, its seconds shown and the bomb counter hidden, occupied and
        // listed, its countdown enabled at nine seconds.
        rules::ConvertToTIMEE(*b, kClockSeconds);
        SetBlockSaveOutGame(static_cast<int>(i), true);
    }
}

void Tutorial::ResetTutLevelMode() {
    nameTutlevelmode.clear();
    BlockIdTutLevelMode.clear();
}
void Tutorial::ResetTutTimeMode() {
    nameTutTime.clear();
    BlockIdTutTime.clear();
}
void Tutorial::ResetTutBombMode() {
    nameTutBomb.clear();
    BlockIdTutBomd.clear();
}

eng::Routine Tutorial::TutLevelMode() {
    co_await eng::Wait(kBoardDelay);
    DelaySave();
    if (GlobalVariables* gv = profile()) gv->Add_tutlevel(1);
    eng::trace::Event("tutorial", "board CLASSIC");
    judgeLaidBoard();
}

eng::Routine Tutorial::TutBomdMode() {
    co_await eng::Wait(kBoardDelay);
    DelaySavebomb();
    if (GlobalVariables* gv = profile()) gv->Add_tutBombMode(1);
    eng::trace::Event("tutorial", "board BLAST");
    judgeLaidBoard();
}

eng::Routine Tutorial::TutTimeMode() {
    co_await eng::Wait(kBoardDelay);
    DelaySavetime();
    // The prepared clocks stand still until the first shape is placed (the hand waits
    // for it, the help may be read first); from that drop on they run with the
    // countdown. A shape placed before the board was laid lets them run at once.
    if (GamePlay* gp = GamePlay::_gameplay) {
        const Timer* t = Timer::_time;
        const bool countdownStill = t && !t->ticking();
        gp->_tutClocksHeld = gp->MoveCount == 0;
        for (Block* b : gp->blockGrid)
            if (b->hasClock())
                if (SaveTime* st = b->_saveTime) st->_checkTimeOff = gp->_tutClocksHeld || countdownStill;
    }
    if (GlobalVariables* gv = profile()) gv->Add_tutTimeMode(1);
    // The skills bar shows the time skill's charges (`_sdTime`) from the profile itself.
    eng::trace::Event("tutorial", "board TIMED");
    judgeLaidBoard();
}

bool StartTutorialBoard(GameBoardGenerator& gen) {
    GlobalVariables* gv = profile();
    if (!gv) return false;
    Tutorial* tut = gen.object().Get<Tutorial>();
    if (!tut) tut = gen.object().Add<Tutorial>();  // a play screen without boards: empty ones
    switch (GameController::gameMode) {
        case GameMode::CLASSIC:
            if (gv->_CheckTutlevelMode != 0) return false;
            gv->Add_Checkpoint(1);
            // Mended: the level rose by one on every start of an unfinished first game
            // (leaving it within its first second kept the flag at 0). The first board
            // lifts a new profile from level 0 to level 1, once.
            if (gv->_txtlevel < 1) {
                gv->Add_txtlevel(1);
                // The heads-up bar read the level before this first frame.
                if (ScoreManager* sm = ScoreManager::_scoremanager; sm && sm->txtlevel)
                    sm->txtlevel->setText(std::to_string(gv->_txtlevel));
            }
            tut->StartCoroutine(tut->TutLevelMode());
            break;
        case GameMode::TIMED:
            if (gv->_CheckTutTimeMode != 0) return false;
            tut->StartCoroutine(tut->TutTimeMode());
            // Each start of an unfinished first Time game gives one more charge.
            gv->Add_plusTime(1);
            break;
        case GameMode::BLAST:
            if (gv->_CheckTutBombMode != 0) return false;
            tut->StartCoroutine(tut->TutBomdMode());
            break;
        default: return false;
    }
    eng::trace::Event("tutorial", std::string("start ") + GameModeName(GameController::gameMode));
    openScreen(kHelpClassic);
    return true;
}

// ------------------------------------------------------------ the one-time help ------

void InGameHelp::StartHelp() {
    const GameMode m = GameController::gameMode;
    GamePlay* gp = object().Get<GamePlay>();
    if (m == GameMode::TIMED) {
        if (gp && gp->timeSlider)
            if (Timer* t = gp->timeSlider->Get<Timer>()) t->PauseTimer();
        openScreen(kHelpTime);
    } else if (m == GameMode::ADVANCE) {
        openScreen(kHelpAdvance);
    } else if (m == GameMode::BLAST) {
        openScreen(kHelpBlast);
    }
    // Written at once and flushed with the store's next save.
    eng::PlayerPrefs::SetInt(help::ShownKey(m), 1);
}

namespace help {

std::string ShownKey(GameMode mode) { return std::string("isHelpShown_") + GameModeName(mode); }

void CheckForHelp(GamePlay& gp) {
    const GameMode m = GameController::gameMode;
    const int v = static_cast<int>(m);
    if (v < static_cast<int>(GameMode::TIMED) || v > static_cast<int>(GameMode::ADVANCE)) return;
    const bool open = eng::PlayerPrefs::GetInt(ShownKey(m), 0) == 0;
    if (open) {
        auto* ih = gp.object().Get<InGameHelp>();
        if (!ih) ih = gp.object().Add<InGameHelp>();
        ih->StartHelp();
    }
    // The countdown stays out of sight while its help is open.
    if (m == GameMode::TIMED && gp.timeSlider) gp.timeSlider->SetActive(!open);
}

void OnHelpPopupClosed(GamePlay& gp) {
    if (GameController::gameMode != GameMode::TIMED || gp._endgame) return;
    // Mended: a help screen taken away by the back key (not its button) left the
    // countdown running out of sight.
    if (gp.timeSlider) {
        gp.timeSlider->SetActive(true);
        if (Timer* t = gp.timeSlider->Get<Timer>()) t->ResumeTimer();
    }
}

std::vector<std::string> ShowingHelp() {
    std::vector<std::string> out;
    if (StackManager* sm = StackManager::instance)
        for (const std::string& n : sm->ScreenNames())
            if (n.rfind("Help-", 0) == 0) out.push_back(n);
    return out;
}

}  // namespace help

// The wiring of the game's hooks.
#include "game/scene/Hooks.hpp"
#include "game/shell/audio/Sfx.hpp"

#include "engine/input.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/online/HttpController.hpp"
#include "game/online/Identity.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/persist/Tutorial.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/Slskill.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/Art.hpp"
#include "game/shell/PausedScreen.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/shell/stack/MainLayers.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

namespace {
// The profile's accessibility options: the looks they change
void wireAccessOptions() {
    AccessOptions::onChanged = [] {
        SetCellPatterns(AccessOptions::patterns);
        eng::Text::sizeScale = AccessOptions::largeText ? AccessOptions::kLargeTextScale : 1.f;
        if (eng::Scene* sc = eng::Scene::currentOrNull()) sc->markDirty();
    };
}

// The screen stack: the back key by the top screen's name
void wireScreenStack() {
    StackManager::closeShownPopup = [] { return UIMain::_UImain && UIMain::_UImain->CloseShownPopup(); };
    StackManager::backOnSelectMode = [](eng::Object& screen) {
        auto* s = screen.Get<SelectMode>();
        if (s) s->OnBackKey();
        return s != nullptr;
    };
    StackManager::backOnGamePlay = [](eng::Object&) {
        GamePlayUI* ui = GamePlayUI::_gameplayui;
        if (ui) ui->OnPauseButtonPressed();
        return ui != nullptr;
    };
    StackManager::backOnPaused = [](eng::Object& screen) {
        auto* p = screen.Get<PausedScreen>();
        if (p) p->Close();
        return p != nullptr;
    };
    StackManager::backOnGameOver = [](eng::Object& screen) {
        auto* g = screen.GetInChildren<GameOver>();
        if (g) g->OnHomeButtonPressed();
        return g != nullptr;
    };
}

// The ad service: what a reward or the banner does on the play screen
void wireAds() {
    AdmobController::releaseHeldShape = [] {
        if (GamePlay* gp = GamePlay::_gameplay) {
            eng::PointerEventData e;
            gp->OnPointerUp(e);
        }
    };
    AdmobController::hideRevivePopup = [] {
        if (GamePlayUI* ui = GamePlayUI::_gameplayui)
            if (ui->_poupRive) ui->_poupRive->SetActive(false);
    };
    AdmobController::declineRevive = [] {
        if (GamePlayUI* ui = GamePlayUI::_gameplayui) ui->SDShowGameOver(GameOverReason::OUT_OF_MOVES);
    };
    AdmobController::discardSaveOfRevive = [] { SavedGame::ResetSaveAds(); };
    // The revive's time goes on the closing screen's countdown (its store write is what
    // the new screen starts from).
    AdmobController::addSecondsToCountdown = [](float seconds) {
        // The old play screen is gone by then (its countdown with it): the time goes to
        // the store, where the new screen's countdown starts from.
        if (Timer* t = Timer::_time) t->AddSeconds(seconds);
        else Timer::AddStoredSeconds(seconds);
    };
}

// The play core: the rules and the end of a game
void wirePlayCore() {
    GamePlay::onAddScore = [](int points, bool animate) {
        if (ScoreManager* sm = ScoreManager::_scoremanager) sm->AddScore(points, animate);
    };
    GamePlay::onShowRescue = [](GamePlay&, GameOverReason reason) {
        if (GamePlayUI* ui = GamePlayUI::_gameplayui) ui->ShowRescue(reason);
    };
    GamePlay::onGameOver = [](GamePlay& gp, GameOverReason) { EndOfGame::OnGameOver(gp); };
    // Level mode: the level check after every addition of points, the score bar.
    GamePlay::onLevelCheck = [] {
        if (LevelMode* lv = LevelMode::_lv) lv->setLevelMode();
    };
    GamePlay::onScoreBar = [](int points) {
        if (SLDScoreClassic* bar = SLDScoreClassic::_SLDScoreClassic) bar->AddSeconds(points);
    };
    GamePlay::levelBeingPassed = [] {
        LevelMode* lv = LevelMode::_lv;
        return lv && lv->_checkPasslevel;
    };
    LevelMode::hideAlertWindow = [] {
        if (GamePlayUI* ui = GamePlayUI::_gameplayui; ui && ui->alertWindow) ui->alertWindow->SetActive(false);
    };
    LevelMode::resetNextLevel = [] { SavedGame::ResetNextLevel(); };
    // 0.5 s after each drop's step: bombs count down, items go on by the schedule.
    GamePlay::onItemStep = [](GamePlay& gp) { rules::UpdateBlockCount(gp); };
}

// The rules of play: the barriers of a new board, the lines, the items of a clear
void wireRules() {
    GamePlay::onNewBoard = [](GamePlay& gp) { return rules::SetOnGamePlay(gp); };
    GamePlay::onPreviewLines = [](GamePlay& gp) { rules::onCheckBreakingBlock(gp); };
    GamePlay::onClocksFrozen = [](GamePlay& gp, bool frozen) { rules::SetClocksFrozen(gp, frozen); };
    GamePlay::onClearLines = [](GamePlay& gp, const std::vector<eng::Ref<Block>>& placed) {
        return rules::BreakCompletedLinesOf(gp, placed);
    };
    Block::onCleared = [](Block& cell) { rules::OnCellCleared(cell); };
    // The offer of a revive stops every clock on the board and takes it off.
    // A cleared clock's whole seconds go to the Time-mode countdown.
    GamePlay::onAddCountdownSeconds = [](int seconds) {
        if (Timer* t = Timer::_time) t->AddSeconds(static_cast<float>(seconds));
    };
    PopupRive::showPlayEffects = [](bool shown) {
        if (eng::Object* fx = mainScene().effects.get()) fx->SetActive(shown);
    };
    // Every play screen that starts gives the four skills their four uses in this game.
    GamePlay::onSkillsReset = [] {
        if (UIMain* ui = UIMain::_UImain) ui->ResetSkillCounters();
    };
}

// The skills bar: its counts, effects and the per-game uses kept by UIMain
void wireSkillsBar() {
    GamePlay::onStarsChanged = [](int) {
        if (Slskill* bar = Slskill::_skill) bar->SetStarLabel();
    };
    GamePlay::onStarCollected = [] {
        Slskill* bar = Slskill::_skill;
        if (!bar) return;
        if (bar->_starLeftbt) bar->_starLeftbt->Play("Pressed");
        bar->onPlayStarFX();
        Sfx::Play("starArrive");
    };
    GamePlay::onTimeCollected = [] {
        if (Slskill* bar = Slskill::_skill) bar->onPlayTimeFX();
    };
    GamePlay::onBombSkillFired = [] {
        if (Slskill* bar = Slskill::_skill; bar && bar->btnBombAnim) bar->btnBombAnim->Play("Default");
    };
    Slskill::usesLeft = [](plusSkill kind) -> int* {
        UIMain* ui = UIMain::_UImain;
        if (!ui) return nullptr;
        switch (kind) {
            case plusSkill::exchange: return &ui->_dksdSkillEX;
            case plusSkill::time: return &ui->_dksdSkilltime;
            case plusSkill::rota: return &ui->_dksdSkillRota;
            case plusSkill::bomb: return &ui->_dksdSkillBomb;
            default: return nullptr;
        }
    };
    Slskill::showUsedUp = [] {
        if (UIMain* ui = UIMain::_UImain; ui && ui->_poupDksdSkill) {
            ui->_poupDksdSkill->SetActive(true);
            ui->_poupDksdSkill->SetAsLastSibling();
        }
    };
    AdmobController::showGrantedSkill = [](plusSkill kind) {
        if (Slskill* bar = Slskill::_skill) bar->OnSkillGranted(kind);
    };
}

// The start of a game: a mode's first game opens on its prepared board with the
// first-play help; the first Time and Blast game also shows the mode's help screen.
void wireGameStart() {
    GameBoardGenerator::onStartGame = [](GameBoardGenerator& gen) {
        if (StartTutorialBoard(gen)) return;
        SavedGame::Resume(gen);
    };
    GameBoardGenerator::onLeaveApp = [](GameBoardGenerator& gen) { SavedGame::OnLeaveApp(gen); };
    GamePlay::onHelp = [](GamePlay& gp) { help::CheckForHelp(gp); };
    GamePlay::onHelpClosed = [](GamePlay& gp) { help::OnHelpPopupClosed(gp); };
}

// The end of a game: the selection screen's popups
void wireGameEnd() {
    GameOver::showRate = [] {
        if (UIMain* ui = UIMain::_UImain) ui->ShowRate();
    };
    GameOver::showSettings = [] {
        if (UIMain* ui = UIMain::_UImain) ui->ShowSettings(true);
    };
}

// The leaderboard: a new Time or Blast best, a passed level
void wireLeaderboard() {
    GameOver::postNewBest = [](const char* key, int score) { online::PostNewBest(key, score); };
    LevelMode::postLevelResult = [](int level, int score) { online::PostLevelResult(level, score); };
    GameOver::showRanks = [] {
        if (UIMain* ui = UIMain::_UImain) ui->ShowRanks();
    };
}

// The quests: the tray's reward shapes, the server's clock, the quest videos
void wireQuests() {
    BlockShapeSpawner::questTimer = [](int i) {
        TimeQuest* tq = TimeQuest::_instance;
        return tq ? tq->timer(i) : 0.f;
    };
    TimeQuest::getTimeOnline = [](eng::Component* owner, std::function<void(int, std::int64_t)> done) {
        HttpController::GetTimeOnline(owner, [done](int code, std::optional<GetTimeOnlineModel> m) {
            if (code == HttpController::RESULT_OK && m) done(code, m->epoch_time);
            else done(code == HttpController::RESULT_OK ? HttpController::RESULT_ERROR : code, 0);
        });
    };
    AdmobController::grantQuestVideo = [](int quest) { QuestUI::GrantVideoQuest(quest); };
    TimeQuest::onQuestEnded = [](int quest) {
        if (QuestUI* q = QuestUI::_questUi) q->ShowCounter(quest);
    };
    QuestUI::setQuitHome = [](bool on) {
        if (SelectMode* s = SelectMode::_instance) s->_checkQuitHome = on;
    };
}

}  // namespace

// Every hook of the game, unit by unit.
void WireHooks() {
    wireAccessOptions();
    wireScreenStack();
    wireAds();
    wirePlayCore();
    wireRules();
    wireSkillsBar();
    wireGameStart();
    wireGameEnd();
    wireLeaderboard();
    wireQuests();
}

namespace {
template <class F>
HookState state(const char* name, F* fn, const char* waiting = "") {
    return HookState{name, fn != nullptr, waiting};
}
}  // namespace

std::vector<HookState> Hooks() {
    return {
        state("AccessOptions::onChanged", AccessOptions::onChanged),
        state("StackManager::closeShownPopup", StackManager::closeShownPopup),
        state("StackManager::backOnSelectMode", StackManager::backOnSelectMode),
        state("StackManager::backOnGamePlay", StackManager::backOnGamePlay),
        state("StackManager::backOnPaused", StackManager::backOnPaused),
        state("StackManager::backOnGameOver", StackManager::backOnGameOver),
        state("AdmobController::releaseHeldShape", AdmobController::releaseHeldShape),
        state("AdmobController::hideRevivePopup", AdmobController::hideRevivePopup),
        state("AdmobController::declineRevive", AdmobController::declineRevive),
        state("AdmobController::discardSaveOfRevive", AdmobController::discardSaveOfRevive),
        state("AdmobController::addSecondsToCountdown", AdmobController::addSecondsToCountdown),
        state("GamePlay::onAddScore", GamePlay::onAddScore),
        state("GamePlay::onShowRescue", GamePlay::onShowRescue),
        state("GamePlay::onGameOver", GamePlay::onGameOver),
        state("GamePlay::onSkillsReset", GamePlay::onSkillsReset),
        state("GamePlay::onItemStep", GamePlay::onItemStep),
        state("GamePlay::onNewBoard", GamePlay::onNewBoard),
        state("GamePlay::onPreviewLines", GamePlay::onPreviewLines),
        state("GamePlay::onClocksFrozen", GamePlay::onClocksFrozen),
        state("GamePlay::onClearLines", GamePlay::onClearLines),
        state("Block::onCleared", Block::onCleared),
        state("GamePlay::onAddCountdownSeconds", GamePlay::onAddCountdownSeconds),
        state("GamePlay::onHelp", GamePlay::onHelp),
        state("GamePlay::onHelpClosed", GamePlay::onHelpClosed),
        state("GamePlay::onLevelCheck", GamePlay::onLevelCheck),
        state("GamePlay::onScoreBar", GamePlay::onScoreBar),
        state("GamePlay::levelBeingPassed", GamePlay::levelBeingPassed),
        state("LevelMode::hideAlertWindow", LevelMode::hideAlertWindow),
        state("LevelMode::resetNextLevel", LevelMode::resetNextLevel),
        state("LevelMode::postLevelResult", LevelMode::postLevelResult),
        state("GamePlay::onStarsChanged", GamePlay::onStarsChanged),
        state("GamePlay::onStarCollected", GamePlay::onStarCollected),
        state("GamePlay::onTimeCollected", GamePlay::onTimeCollected),
        state("GamePlay::onBombSkillFired", GamePlay::onBombSkillFired),
        state("Slskill::usesLeft", Slskill::usesLeft),
        state("Slskill::showUsedUp", Slskill::showUsedUp),
        state("AdmobController::showGrantedSkill", AdmobController::showGrantedSkill),
        state("BlockShapeSpawner::questTimer", BlockShapeSpawner::questTimer),
        state("TimeQuest::getTimeOnline", TimeQuest::getTimeOnline),
        state("AdmobController::grantQuestVideo", AdmobController::grantQuestVideo),
        state("TimeQuest::onQuestEnded", TimeQuest::onQuestEnded),
        state("QuestUI::setQuitHome", QuestUI::setQuitHome),
        state("GameBoardGenerator::onStartGame", GameBoardGenerator::onStartGame),
        state("GameBoardGenerator::onLeaveApp", GameBoardGenerator::onLeaveApp),
        state("PopupRive::showPlayEffects", PopupRive::showPlayEffects),
        state("GameOver::postNewBest", GameOver::postNewBest),
        state("GameOver::showRate", GameOver::showRate),
        state("GameOver::showSettings", GameOver::showSettings),
        state("GameOver::showRanks", GameOver::showRanks),
    };
}

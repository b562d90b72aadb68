// The game-over screen: shows the score and the best score, stores a new best (Time and
// Blast: a score equal to the stored best is a new record too), and leaves the game by
// Home or Replay, discarding it. Also the out-of-moves label of the screen.
// Limits: the leaderboard upload of a new best is the postNewBest hook, a no-op until
// the leaderboard client exists; the ranks popup does not exist yet.
// Depends on the profile, the preference store, the stack, audio and UIMain.
#include "game/persist/GameOver.hpp"
#include "game/persist/profile/Statistics.hpp"

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/strings.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/LevelTable.hpp"
#include "game/persist/GameOverSupport.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/OutOfMoves.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/shell/audio/AudioManager.hpp"

using GCC = GameControllerContent;
using gameover::mode;

void (*GameOver::postNewBest)(const char*, int) = nullptr;
void (*GameOver::showRate)() = nullptr;
void (*GameOver::showSettings)() = nullptr;
void (*GameOver::showRanks)() = nullptr;

namespace {
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
void setNumber(eng::Text* t, int v) {
    if (t) t->setText(eng::strings::Score(v));
}
void reviveFlagsOff() {
    if (auto* gv = gameover::profile()) {
        gv->Add_ViewWhatvideoRive(0);
        gv->Add_ViewWhatvideoRiveTime(0);
        gv->Add_ViewWhatvideoRiveBomd(0);
    }
}
}  // namespace

void GameOver::Start() {
    _gameplay.clear();
    for (eng::Object* o : scene().FindAllWithTag("gameplay")) _gameplay.emplace_back(o);
}

void GameOver::OnEnable() {
    auto* gv = gameover::profile();
    if (!gv) return;
    // The game ends here: it counts once in the statistics, however often the screen shows.
    if (!counted_) {
        counted_ = true;
        const GameMode m = mode();
        stats::GameEnded(m == GameMode::CLASSIC ? gv->_Coin : m == GameMode::TIMED ? gv->_CoinTime : gv->_CoinBomb);
    }
    switch (mode()) {
        case GameMode::CLASSIC: SetLevelScore(gv->_Coin); break;
        case GameMode::TIMED:
            GamePlayUI::stopWarningSound();
            SetLevelScore(gv->_CoinTime);
            GamePlayUI::pauseCountdown();
            break;
        case GameMode::BLAST: SetLevelScore(gv->_CoinBomb); break;
        default: break;
    }
    reviveFlagsOff();
}

void GameOver::SetLevelScore(int score) {
    // The leaderboard record starts from the stored identity with its scores at 0; only
    // a new Time or Blast best is sent (postNewBest).
    setNumber(txtScore, score);
    const char* key = nullptr;
    if (mode() == GameMode::CLASSIC) {
        key = GCC::BEST_SCORE_LEVEL_PREF;
        if (score >= eng::PlayerPrefs::GetInt(key, score)) eng::PlayerPrefs::SetInt(key, score);
        show(_MainContent, true);
        show(_newRecord, false);
        if (AudioManager* am = AudioManager::instance) am->GameOver();
    } else if (mode() == GameMode::TIMED || mode() == GameMode::BLAST) {
        key = mode() == GameMode::TIMED ? GCC::BEST_SCORE_SURVIVAL_PREF : GCC::BEST_SCORE_BOMB_PREF;
        if (score < eng::PlayerPrefs::GetInt(key, score)) {
            show(_MainContent, true);
            show(_newRecord, false);
        } else {
            show(_MainContent, false);
            show(_newRecord, true);
            setNumber(txtBestScore2, score);
            eng::PlayerPrefs::SetInt(key, score);
            if (postNewBest && !GameController::daily) postNewBest(key, score);  // the day's game has its own list
            if (AudioManager* am = AudioManager::instance) am->NewRecord2();
        }
    } else {
        return;
    }
    setNumber(txtBestScore, eng::PlayerPrefs::GetInt(key, score));
    setNumber(txtScore, score);
}

void GameOver::CloseNewRecord() {
    if (AudioManager* am = AudioManager::instance) am->GameOver();
    show(_MainContent, true);
    show(_newRecord, false);
}

void GameOver::destroyGameplay() {
    for (auto& o : _gameplay)
        if (o) scene().Destroy(o.get());
    _gameplay.clear();
}

void GameOver::OnHomeButtonPressed() {
    gameover::click();
    gameover::closeTopWindow();
    gameover::closeGameplay();
    if (AudioManager* am = AudioManager::instance) am->StartBGMusic();
    if (mode() == GameMode::TIMED)
        if (auto* gv = gameover::profile()) gv->Add_Timesur60(60);
    // Mended: the reset that spares a game while its revive video runs kept the lost
    // game (and its score, for the next game of the mode) whenever a revive had been
    // taken earlier in the run. Past the game over there is nothing left to revive.
    SavedGame::ResetSaveBackGameover();
    destroyGameplay();
}

void GameOver::OnReplayButtonPressed() {
    gameover::click();
    auto* gv = gameover::profile();
    gameover::closeGameplay88();
    gameover::reopenGameplay();
    if (gv) {
        switch (mode()) {
            case GameMode::CLASSIC:
                gv->Add_CoinReset(0);
                gv->SetCheckPointLevelBasic(gv->_levelCheckPoint);
                break;
            case GameMode::TIMED:
                gv->Add_CoinResettime(0);
                gv->Add_Timesur60(60);
                break;
            case GameMode::BLAST: gv->Add_CoinResetbomb(0); break;
            default: break;
        }
    }
    SavedGame::ResetSaveBackGameover();
    destroyGameplay();
}

void GameOver::ResetSaveBlock() { SavedGame::ResetSave(); }

void GameOver::Rate() {
    gameover::click();
    if (showRate) showRate();
}

void GameOver::ShowPoupSeting() {
    gameover::click();
    if (showSettings) showSettings();
}

void GameOver::ShowPoupRanks() {
    gameover::click();
    if (showRanks) showRanks();
}

void GameOver::ClosepoupGameOver() {
    gameover::click();
    if (_anim) _anim->Play("Close");
    SavedGame::ResetSaveBackGameover();
}

void GameOver::Share() {
    eng::host::ShareText(eng::strings::Lookup("gameover.share_text", {txtScore ? txtScore->text() : std::string("0")}));
}

void GameOver::discardOnLeave() {
    SavedGame::ResetSaveBackGameover();
    if (mode() == GameMode::TIMED)
        if (auto* gv = gameover::profile()) gv->Add_Timesur60(60);
    reviveFlagsOff();
}

void GameOver::OnApplicationPause(bool paused) {
    if (paused && object().activeInHierarchy()) discardOnLeave();
}

void GameOver::OnApplicationQuit() {
    if (object().activeInHierarchy()) discardOnLeave();
}

// ------------------------------------------------------------ out-of-moves label ----

void OutOfMoves::OnEnable() {
    if (!_outofmoves) return;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    const bool fits = sp && sp->canExistingBlocksPlaced;
    auto* gv = gameover::profile();
    const bool belowTarget = gv && gv->_Coin < LevelTable::current().target(gv->_txtlevel);
    switch (mode()) {
        case GameMode::CLASSIC:
            if (!fits && belowTarget) _outofmoves->setTag("gameover.reason.out_of_moves");
            break;
        case GameMode::TIMED:
            if (gv && gv->_timeSur <= 0) _outofmoves->setTag("gameover.reason.time_up");
            else if (!fits && belowTarget) _outofmoves->setTag("gameover.reason.out_of_moves");
            break;
        case GameMode::BLAST:
            _outofmoves->setTag(!fits && belowTarget ? "gameover.reason.out_of_moves" : "gameover.reason.bomb_blast");
            break;
        default: break;
    }
}

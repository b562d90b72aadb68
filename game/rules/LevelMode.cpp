// Level mode's rules on the play screen: the intro of a level (the level popup 0.3 s in,
// the check point recorded when its level starts, the intro over 1.5 s in), the pass at
// the target (level up, touches blocked, the level-complete popup at once or 1.5 s later
// after a clear of two or more lines), the next level's play screen 3 s after the pass
// with an interstitial after every fifth level, and the score bar.
#include "game/rules/LevelMode.hpp"
#include "game/persist/profile/Statistics.hpp"

#include <algorithm>
#include <string>

#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/StackManager.hpp"

eng::Ref<LevelMode> LevelMode::_lv;
eng::Ref<SLDScoreClassic> SLDScoreClassic::_SLDScoreClassic;
void (*LevelMode::hideAlertWindow)() = nullptr;
void (*LevelMode::resetNextLevel)() = nullptr;
void (*LevelMode::postLevelResult)(int, int) = nullptr;

namespace {
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
GlobalVariables* profile() { return GlobalVariables::_globalVariables; }
int currentLevel() {
    GlobalVariables* gv = profile();
    return gv ? gv->_txtlevel : 0;
}
}  // namespace

// ------------------------------------------------------------ the level controller --

void LevelMode::Start() {
    _lv = this;
    if (GameController::gameMode != GameMode::CLASSIC) return;
    GlobalVariables* gv = profile();
    DelayLevelmode();
    if (AudioManager* am = AudioManager::instance) am->BeginLevel();
    StartCoroutine(SetlevelupFirstGame());
    show(_nomove, true);
    // A profile back at the first level starts at its check point; the check-point test
    // of the intro runs 0.3 s later and sees this level. Mended: a check point of 0 (none
    // recorded yet: the first game's board records 1) sent level 1 back to level 0 on
    // every start, so that such a profile could never pass level 1. The start only ever
    // moves the level up to its check point.
    if (gv && gv->_txtlevel <= 1 && gv->_levelCheckPoint > gv->_txtlevel)
        gv->SetCheckPointLevelBasic(gv->_levelCheckPoint);
    eng::trace::Event("level", "start " + std::to_string(currentLevel()));
}

void LevelMode::OnDestroy() {
    if (_lv.get() == this) _lv = nullptr;
}

int LevelMode::target(int level) const { return LevelTable::TargetIn(_levelMode, level); }

void LevelMode::DelayLevelmode() {
    Invoke("setLevelupDelY", kIntroSeconds, [this] { setLevelupDelY(); });
}

eng::Routine LevelMode::SetlevelupFirstGame() {
    co_await eng::Wait(0.3);
    show(_levelUpgo, true);
    const int level = currentLevel();
    for (int cp : _checkPoint) {
        if (cp != level) continue;
        if (GlobalVariables* gv = profile()) gv->Add_Checkpoint(level);
        show(_levelCheckPoint, true);
    }
}

void LevelMode::setLevelupDelY() {
    if (currentLevel() > 1) DelayText();
    show(_levelUpgo, false);
    show(_nomove, false);
    show(_levelCheckPoint, false);
}

void LevelMode::DelayText() {
    if (ScoreManager* sm = ScoreManager::_scoremanager) {
        if (sm->txtScore) sm->txtScore->object().SetActive(true);
        if (sm->_txtdkLevlv) sm->_txtdkLevlv->object().SetActive(true);
    }
    // The end of the intro gives the board its touches back, but not to a level being
    // passed or a game that is ending: those keep the lock they set.
    if (GamePlay* gp = GamePlay::_gameplay; gp && !_checkPasslevel && !gp->_endgame) gp->_checkNoTouch2Block = false;
}

// ------------------------------------------------------------ the pass --------------

void LevelMode::setLevelMode() {
    GlobalVariables* gv = profile();
    if (!gv || GameController::gameMode != GameMode::CLASSIC || _checkPasslevel) return;
    if (gv->_Coin < target(gv->_txtlevel)) return;
    const int passed = gv->_txtlevel;
    gv->Add_txtlevel(1);
    if (hideAlertWindow) hideAlertWindow();
    if (SLDScoreClassic* bar = SLDScoreClassic::_SLDScoreClassic) bar->SetScoreBarValue(1);
    GamePlay* gp = GamePlay::_gameplay;
    if (gp) gp->_checkNoTouch2Block = true;
    StartCoroutine(NextlevelClassic());
    gv->Add_tutlevel(1);
    StartCoroutine(ShowComplete(gp && gp->TotalBreakingLines > 1 ? kLateCompleteSeconds : 0.f));
    _checkPasslevel = true;
    eng::trace::Event("level", "pass " + std::to_string(passed));
    stats::LevelPassed();
}

eng::Routine LevelMode::ShowComplete(float value) {
    // At once means in the same frame as the pass.
    if (value > 0) co_await eng::Wait(value);
    if (AudioManager* am = AudioManager::instance) am->LevelComplete();
    show(_levelComplate, true);
    if (GlobalVariables* gv = profile(); gv && postLevelResult) postLevelResult(gv->_txtlevel, gv->_Coin);
}

eng::Routine LevelMode::NextlevelClassic() {
    co_await eng::Wait(kNextLevelSeconds);
    setLevelupDe2();
    ShowInterstitial(currentLevel() - 1);
}

void LevelMode::setLevelupDe2() {
    if (resetNextLevel) resetNextLevel();
    show(_levelComplate, false);
    if (GlobalVariables* gv = profile()) gv->Add_CoinReset(0);
    if (ScoreManager* sm = ScoreManager::_scoremanager; sm && sm->txtScore) sm->txtScore->setText("0");
    Invoke("setLevelupDelY", kIntroSeconds, [this] { setLevelupDelY(); });
    if (StackManager* sm = StackManager::instance) {
        sm->CloseGameplay88();
        sm->LoadGamePlayFromModeSelection();
    }
    // The reopened play screen is created on the next frame, after these are gone.
    _gameplay.clear();
    for (eng::Object* o : scene().FindAllWithTag("gameplay")) _gameplay.emplace_back(o);
    for (auto& o : _gameplay)
        if (o) scene().Destroy(o.get());
}

void LevelMode::ShowInterstitial(int CurrentLevel) {
    // Level 0 is played only before the first game's tutorial raises the level: its
    // pass is not a fifth level.
    if (CurrentLevel <= 0 || CurrentLevel % 5 != 0) return;
    if (AdManager* ads = AdManager::_ads) ads->ShowFullAd();
}

// ------------------------------------------------------------ the level popup -------

void Levelup::OnEnable() {
    // Filled at once as well, so that the popup never shows an empty level.
    SetTextlevelUp();
    Invoke("SetTextlevelUp", 0.3f, [this] { SetTextlevelUp(); });
}

void Levelup::SetTextlevelUp() {
    _a = currentLevel();
    const int t = LevelMode::_lv ? LevelMode::_lv->target(_a) : LevelTable::current().target(_a);
    if (_txtlevelup) _txtlevelup->setTag("level.popup", {std::to_string(_a)});
    if (_txtlevelupTarget) _txtlevelupTarget->setTag("level.popup_target", {std::to_string(t)});
}

// ------------------------------------------------------------ the score bar ---------

void SLDScoreClassic::Start() {
    _SLDScoreClassic = this;
    MaxScoreCounter =
        LevelMode::_lv ? LevelMode::_lv->target(currentLevel()) : LevelTable::current().target(currentLevel());
    GlobalVariables* gv = profile();
    AddSeconds(gv ? gv->_Coin : 0);
}

void SLDScoreClassic::OnDestroy() {
    if (_SLDScoreClassic.get() == this) _SLDScoreClassic = nullptr;
}

void SLDScoreClassic::AddSeconds(int secondsToAdd) {
    // Each addition lands 0.1 above the clamped sum: the value creeps up by 0.1 per
    // addition and stands at most 0.1 above the target (the bar's fill stops at 1).
    const float sum = ScoreRemaining + static_cast<float>(secondsToAdd);
    ScoreRemaining = std::clamp(sum, 0.f, static_cast<float>(std::max(MaxScoreCounter, 0))) + 0.1f;
    SetTimeSlider(ScoreRemaining);
}

void SLDScoreClassic::SetTimeSlider(float value) {
    if (sldScoreBar) sldScoreBar->setValue(MaxScoreCounter > 0 ? value / static_cast<float>(MaxScoreCounter) : 1.f);
    if (parSpark) parSpark->Play();
}

void SLDScoreClassic::SetScoreBarValue(float value) {
    if (sldScoreBar) sldScoreBar->setValue(value);
}

// The banner and the reward dispatch.
#include "game/ads/AdmobController.hpp"

#include "engine/components.hpp"
#include "engine/trace.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/stack/StackManager.hpp"

// Loads and shows the banner and turns the end of a rewarded video into either its reward or a
// declined revive. An asker reports through RewardEarned and VideoClosed, and each outcome runs as
// a coroutine that waits, then acts on the value _plusskill has at that moment. closePending_ and
// closeGeneration_ tie the two notices of one video together, so a late reward can overtake a
// close already waiting. The play screen is reached through the static hooks, each tested for null
// before its call.
eng::Ref<AdmobController> AdmobController::_ad;
void (*AdmobController::addSecondsToCountdown)(float) = nullptr;
void (*AdmobController::releaseHeldShape)() = nullptr;
void (*AdmobController::hideRevivePopup)() = nullptr;
void (*AdmobController::declineRevive)() = nullptr;
void (*AdmobController::discardSaveOfRevive)() = nullptr;
void (*AdmobController::grantQuestVideo)(int) = nullptr;
void (*AdmobController::showGrantedSkill)(plusSkill) = nullptr;

namespace {
// Null when there is no manager or it has no handler. Callers ask anew each time, so no pointer to
// the network is held across a coroutine's wait.
eng::ads::AdNetwork* network() {
    AdManager* am = AdManager::_ads;
    return am && am->AdmobHandler() ? &am->AdmobHandler()->network() : nullptr;
}
void hideRevive() {
    if (AdmobController::hideRevivePopup) AdmobController::hideRevivePopup();
}
void discardSave() {
    if (AdmobController::discardSaveOfRevive) AdmobController::discardSaveOfRevive();
}
}  // namespace

void AdmobController::Awake() { _ad = this; }

void AdmobController::OnDestroy() {
    // The callback captures this, so it must be taken off the handler before the component goes; a
    // banner closed later would otherwise call into a dead object.
    if (AdManager* am = AdManager::_ads)
        if (auto* admob = am->AdmobHandler()) admob->onBannerClosed = nullptr;
    // Cleared only if it still points here, so destroying an old controller does not wipe the
    // entry of a newer one.
    if (_ad == this) _ad = nullptr;
}

void AdmobController::Start() {
    _ad = this;
    if (AdManager* am = AdManager::_ads)
        if (auto* admob = am->AdmobHandler()) admob->onBannerClosed = [this] { HandleBannerClosed(); };
    LoadAndShowBanner(0);
    Invoke("ShowBanner", 3.0f, [this] { ShowBanner(); });
}

// Showing is asked for separately, by the ShowBanner call that Start schedules.
void AdmobController::LoadAndShowBanner(float delay) { StartCoroutine(BannerRoutine(delay)); }

eng::Routine AdmobController::BannerRoutine(float delay) {
    co_await eng::Wait(delay);
    auto* net = network();
    if (!net) co_return;
    // The banner of an earlier call is dropped first, so calling this again replaces it.
    net->DestroyBanner();
    // The stand-in's banner is the adaptive full-width strip at the bottom.
    net->LoadBanner();
}

void AdmobController::ShowBanner() {
    if (auto* net = network()) net->ShowBanner();
}
void AdmobController::HideBanner() {
    if (auto* net = network()) net->HideBanner();
}
eng::Object* AdmobController::bannerView() const {
    auto* net = network();
    return net ? net->bannerObject() : nullptr;
}

// The player came back from the banner's page: let go of a shape held when it opened.
void AdmobController::HandleBannerClosed() {
    if (releaseHeldShape) releaseHeldShape();
}

void AdmobController::ShowCloseVideo() {
    closePending_ = true;
    // The routine gets the current generation by value and later compares it with the member to
    // learn whether it has been overtaken.
    StartCoroutine(CloseVideoRoutine(closeGeneration_));
}

// Example: a close at generation 4 starts this routine with 4. If the reward arrives 0.4 seconds
// later, RewardEarned makes the member 5, and the routine wakes, sees 4 against 5 and stops before
// the decline.
eng::Routine AdmobController::CloseVideoRoutine(int generation) {
    co_await eng::Wait(1.0);
    if (generation != closeGeneration_) co_return;  // its reward came after all
    closePending_ = false;
    GameMode m = GameController::gameMode;
    bool playMode = m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST;
    // Only a revive asked for in one of the three play modes has a decline to carry out. Any other
    // video closed early ends here without effect.
    if (_plusskill != plusSkill::rive || !playMode) co_return;
    hideRevive();
    if (declineRevive) declineRevive();
}

void AdmobController::RewardEarned(bool& watched) {
    if (closePending_) {
        // "closed" came first: this is the same video's reward.
        closePending_ = false;
        ++closeGeneration_;
        // The close has already passed, so a flag left true would make the next video's close look
        // like a finished one.
        watched = false;
        ShowFinishReward();
        return;
    }
    watched = true;
}

void AdmobController::VideoClosed(bool& watched) {
    if (watched) {
        // Lowered as the reward is started, so one finished video grants once.
        watched = false;
        ShowFinishReward();
    } else {
        ShowCloseVideo();
    }
}

void AdmobController::NewVideoAsked(bool& watched) {
    watched = false;
    if (closePending_) {
        closePending_ = false;
        // Clearing closePending_ alone would not stop the waiting routine, which tests only the
        // generation.
        ++closeGeneration_;
    }
}

void AdmobController::ShowFinishReward() { StartCoroutine(FinishRewardRoutine()); }

eng::Routine AdmobController::FinishRewardRoutine() {
    // _plusskill is read after this wait, so writing another kind within the 0.3 seconds changes
    // what is granted.
    co_await eng::Wait(0.3);
    eng::trace::Event("ad", std::string("reward ") + PlusSkillName(_plusskill));
    switch (_plusskill) {
        case plusSkill::exchange:
        case plusSkill::time:
        case plusSkill::rota:
        case plusSkill::bomb: GrantSkill(_plusskill); break;
        case plusSkill::rive: GrantRevive(); break;
        case plusSkill::Q1:
        case plusSkill::Q2:
        case plusSkill::Q3:
        case plusSkill::Q4:
        case plusSkill::Q5:
            // Turns the kind into a quest number counted from 1: Q1 has value 5 and gives 5 - 5 +
            // 1 = 1, Q3 has 7 and gives 3.
            if (grantQuestVideo) grantQuestVideo(static_cast<int>(_plusskill) - static_cast<int>(plusSkill::Q1) + 1);
            break;
        // Q6 to Q8 are never asked for and grant nothing.
        default: break;
    }
}

// One charge of the skill; the bar, the shop and the countdown follow through the hook.
void AdmobController::GrantSkill(plusSkill kind) {
    if (GlobalVariables* gv = GlobalVariables::_globalVariables) {
        switch (kind) {
            case plusSkill::exchange: gv->Add_plusRaplace(1); break;
            case plusSkill::time: gv->Add_plusTime(1); break;
            case plusSkill::rota: gv->Add_plusROta(1); break;
            case plusSkill::bomb: gv->Add_plusBomb(1); break;
            // Leaves the whole method, so the hook is not run for a kind that added no charge.
            default: return;
        }
    }
    if (showGrantedSkill) showGrantedSkill(kind);
}

// A new play screen of the same mode with an empty board; the score and level stay.
void AdmobController::GrantRevive() {
    // The old screen's objects are collected before the new one is loaded, so the loop at the end
    // cannot destroy what the new screen brings.
    _gameplay.clear();
    for (eng::Object* o : scene().FindAllWithTag("gameplay")) _gameplay.emplace_back(o);
    hideRevive();
    StackManager* sm = StackManager::instance;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    switch (GameController::gameMode) {
        case GameMode::CLASSIC:
            GameController::gameMode = GameMode::CLASSIC;
            if (sm) {
                sm->CloseGameplay88();
                sm->LoadGamePlayFromModeSelection();
            }
            if (gv) gv->Add_ViewWhatvideoRive(10);
            discardSave();
            scene().setTimeScale(1);
            break;
        case GameMode::TIMED:
            GameController::gameMode = GameMode::TIMED;
            if (sm) {
                sm->CloseGameplay88();
                sm->LoadGamePlayFromModeSelection88();
            }
            if (addSecondsToCountdown) addSecondsToCountdown(60);
            if (gv) gv->Add_ViewWhatvideoRiveTime(10);
            discardSave();
            scene().setTimeScale(1);
            break;
        case GameMode::BLAST:
            GameController::gameMode = GameMode::BLAST;
            if (sm) {
                sm->CloseGameplay88();
                sm->LoadGamePlayFromModeSelection88();
            }
            if (gv) gv->Add_ViewWhatvideoRiveBomd(10);
            discardSave();
            scene().setTimeScale(1);
            break;
        default: break;
    }
    // Closing the old screen may already have destroyed some of these, hence the test of each
    // reference.
    for (auto& r : _gameplay)
        if (r) scene().Destroy(r.get());
}

// AdManager is added first because the controller finds the network through it, and Start sets the
// banner callback only if the handler exists by then.
void InstallAds(eng::Object* obj) {
    obj->Add<AdManager>();
    obj->Add<AdmobController>();
}

// The ad service of the game. This header gathers it: `plusSkill`, the listener
// interface `IAdInterface`, the manager `AdManager` (game/ads/AdManager.hpp) and the
// controller `AdmobController` here, which loads the banner at start and shows it after
// 3 seconds, and grants what a rewarded video was watched for (`_plusskill`): 0.3 seconds
// after a finished video the reward (a skill charge, the revive, quest progress through
// grantQuestVideo), 1 second after one closed early the declined revive. The two notices
// of a video may come in either order: RewardEarned / VideoClosed grant a finished video
// once either way.
// Limits: one live instance (the main scene's controller object); main thread only.
// Depends on: engine/scene, game/ads/AdManager, and for the revive the screen stack and the
// profile; what it does on the play screen goes through the hooks below.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/IAdInterface.hpp"
#include "game/ads/plusSkill.hpp"

class AdmobController : public eng::Component {
public:
    static eng::Ref<AdmobController> _ad;

    enum class AdPosition { Bottom, Top };
    AdPosition bannerPosition = AdPosition::Bottom;  // the stand-in network puts it at the bottom
    plusSkill _plusskill = plusSkill::exchange;
    std::vector<eng::Ref<eng::Object>> _gameplay;  // collected by the revive

    // Adds seconds to the closing Time-mode countdown when a revive is granted; set by
    // the countdown while one runs (none yet: then nothing is added).
    static void (*addSecondsToCountdown)(float seconds);
    // The play screen's parts that the rewards and the banner reach, set where the game is
    // wired: let go of a shape held when the banner's page opened; hide the revive offer;
    // the revive declined (the game-over sequence); the saved game discarded by a revive.
    static void (*releaseHeldShape)();
    static void (*hideRevivePopup)();
    static void (*declineRevive)();
    static void (*discardSaveOfRevive)();
    // The progress a finished video of kind Q1 to Q5 grants on quest 1 to 5 (the quest
    // list's counters, timers and marks), set where the game is wired.
    static void (*grantQuestVideo)(int quest);
    // A skill charge granted by a video: the skills bar shows the new count, the shop
    // goes and, in Time mode, the countdown runs again.
    static void (*showGrantedSkill)(plusSkill kind);

    void LoadAndShowBanner(float delay);
    void ShowBanner();
    void HideBanner();
    eng::Object* bannerView() const;  // the banner strip, or null
    void ShowFinishReward();
    void ShowCloseVideo();
    // The asker's two notices, in whichever order the network sends them. `watched` is
    // the asker's own flag. A reward that comes after the close (within the close's
    // second) stops the declined path and grants; one that comes first waits for the
    // close as the protocol has it. A video closed without a reward grants nothing.
    void RewardEarned(bool& watched);
    void VideoClosed(bool& watched);
    // A new video is asked for: a decline still waiting is forgotten.
    void NewVideoAsked(bool& watched);
    void HandleBannerClosed();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    eng::Routine BannerRoutine(float delay);
    eng::Routine FinishRewardRoutine();
    eng::Routine CloseVideoRoutine(int generation);
    void GrantRevive();
    void GrantSkill(plusSkill kind);
    bool closePending_ = false;  // a close without a reward is in its second
    int closeGeneration_ = 0;    // bumped when that close is overtaken by its reward
};

// Adds AdManager and AdmobController to obj (the main scene's controller object).
void InstallAds(eng::Object* obj);

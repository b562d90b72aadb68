// UIMain: the long-lived hub of the selection screen's popups (settings, rating) and the
// per-game skill counters that the skills read. Lives on the main scene's controller for
// the whole run. Depends on the stack, the profile and the popups built in ShellScreens.
#pragma once
#include <optional>

#include "engine/scene.hpp"
#include "game/online/Datas.hpp"

class UIMain : public eng::Component {
public:
    static eng::Ref<UIMain> _UImain;
    eng::Ref<eng::Object> _demoposParStar;  // effects layer (= mainScene().effects)
    int _dksdSkillEX = 4, _dksdSkilltime = 4, _dksdSkillRota = 4, _dksdSkillBomb = 4;
    eng::Ref<eng::Object> _poupSeting;     // settings popup (Settingss)
    eng::Ref<eng::Object> _Rate;           // rating popup (Rate)
    eng::Ref<eng::Object> _Quest;          // quest popup (QuestUI)
    eng::Ref<eng::Object> _Ranks;          // leaderboard popup (Ranks)
    eng::Ref<eng::Object> _poupDksdSkill;  // skill used up popup (none yet)
    bool _checkSettingIngameover = false;
    int _idofMe = 0;

    void ShowSettings(bool fromGameOver);  // shows the settings popup; sets _checkSettingIngameover
    void ShowRate();
    void ShowRanks();  // the leaderboard popup, in front
    // The back key's first step: closes the settings, rating, leaderboard or quest popup
    // in front (the quest success popup before the quest list), as its own close button
    // does; false when none is shown.
    bool CloseShownPopup();
    void ResetSkillCounters();  // the four per-game counters back to 4
    // The first login's answer: stores the identity the server gave (nothing without one).
    void LoginDone(const std::optional<Datas>& datas);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

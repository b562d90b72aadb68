// The hub of the selection screen's popups.
#include "game/shell/UIMain.hpp"

#include "engine/prefs.hpp"
#include "game/core/GamePlay.hpp"

UIMain* UIMain::_UImain = nullptr;

void UIMain::Awake() {
    // The very first start logs in to the leaderboard with a new record. No: the
    // leaderboard client does not exist yet; the login is added with it.
    auto& prefs = eng::PrefStore::current();
    if (prefs.HasKey("u_id")) _idofMe = prefs.GetInt("u_id");
    // Published at once (not only on the first frame): the --mode start asks for the
    // skill counters before the first frame.
    _UImain = this;
    // Every play screen that starts gives the four skills their four uses in this game.
    GamePlay::onSkillsReset = [] {
        if (_UImain) _UImain->ResetSkillCounters();
    };
}

void UIMain::Start() { _UImain = this; }

void UIMain::OnDestroy() {
    if (_UImain == this) _UImain = nullptr;
}

void UIMain::ShowSettings(bool fromGameOver) {
    _checkSettingIngameover = fromGameOver;
    if (_poupSettings) {
        _poupSettings->SetActive(true);
        _poupSettings->SetAsLastSibling();
    }
}

void UIMain::ShowRate() {
    if (_poupRate) {
        _poupRate->SetActive(true);
        _poupRate->SetAsLastSibling();
    }
}

void UIMain::ResetSkillCounters() { _dksdSkillEX = _dksdSkilltime = _dksdSkillRota = _dksdSkillBomb = 4; }

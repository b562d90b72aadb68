// The hub of the selection screen's popups.
#include "game/shell/UIMain.hpp"

#include "engine/prefs.hpp"
#include "game/online/HttpController.hpp"
#include "game/online/Identity.hpp"
#include "game/online/Ranks.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/shell/Rate.hpp"
#include "game/shell/Settingss.hpp"

eng::Ref<UIMain> UIMain::_UImain;

void UIMain::Awake() {
    // The very first start logs in to the leaderboard with a new record.
    auto& prefs = eng::PrefStore::current();
    if (!prefs.HasKey("u_id"))
        HttpController::postRequest(this, Datas(), [this](std::optional<Datas> d) { LoginDone(d); });
    else _idofMe = prefs.GetInt("u_id");
    // Published at once (not only on the first frame): the --mode start asks for the
    // skill counters before the first frame.
    _UImain = this;
}

void UIMain::Start() { _UImain = this; }

void UIMain::OnDestroy() {
    if (_UImain == this) _UImain = nullptr;
}

void UIMain::ShowSettings(bool fromGameOver) {
    _checkSettingIngameover = fromGameOver;
    if (_poupSeting) {
        _poupSeting->SetActive(true);
        _poupSeting->SetAsLastSibling();
    }
}

void UIMain::ShowRate() {
    if (_Rate) {
        _Rate->SetActive(true);
        _Rate->SetAsLastSibling();
    }
}

void UIMain::ShowRanks() {
    if (_Ranks) {
        _Ranks->SetActive(true);
        _Ranks->SetAsLastSibling();
    }
}

bool UIMain::CloseShownPopup() {
    auto isShown = [](eng::Object* o) { return o && !o->destroyed() && o->activeInHierarchy(); };
    eng::Object* front = nullptr;  // the later sibling is in front
    for (eng::Object* o : {_poupSeting, _Rate, _Ranks, _Quest})
        if (isShown(o) && (!front || o->siblingIndex() > front->siblingIndex())) front = o;
    if (!front) return false;
    if (front == _poupSeting) {
        if (auto* s = front->Get<Settingss>()) s->OnCloseButtonPressed();
        else front->SetActive(false);
    } else if (front == _Quest) {
        // The success popup in front of the quest list goes first.
        auto* q = front->Get<QuestUI>();
        if (q && q->successShown()) {
            if (auto* qs = q->_ShowpoupQuestSucess->Get<QuestSucess>()) qs->ClosePoupQuestSucess();
        } else if (q) {
            q->CloseQuest();
        } else {
            front->SetActive(false);
        }
    } else if (front == _Ranks) {
        if (auto* r = front->Get<Ranks>()) r->CloseRanks();
        else front->SetActive(false);
    } else {
        if (auto* r = front->Get<Rate>()) r->ClosePoupRate();
        else front->SetActive(false);
    }
    return true;
}

void UIMain::ResetSkillCounters() { _dksdSkillEX = _dksdSkilltime = _dksdSkillRota = _dksdSkillBomb = 4; }

void UIMain::LoginDone(const std::optional<Datas>& datas) {
    if (!datas) return;
    online::StoreLogin(*datas);
    _idofMe = datas->id;
}

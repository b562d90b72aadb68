// The skills bar: the tap rule of each skill, its effect, the labels, the unlocks by
// level and the flights of time tokens.
#include "game/progress/Slskill.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/shell/audio/Sfx.hpp"
#include "game/shell/stack/MainLayers.hpp"

#include <string>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/Timer.hpp"

eng::Ref<Slskill> Slskill::_skill;
Slskill::UsesCounter (*Slskill::usesLeft)(plusSkill) = nullptr;
void (*Slskill::showUsedUp)() = nullptr;

namespace {
GlobalVariables* profile() { return GlobalVariables::_globalVariables; }
bool timeMode() { return GameController::gameMode == GameMode::TIMED; }
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
// A skill popup comes in front of the play screen, but never in front of the revive
// offer: a game that ends while one is up shows its offer to the player.
void showPopup(eng::Object* o) {
    if (!o) return;
    o->SetActive(true);
    o->SetAsLastSibling();
    if (GamePlayUI* ui = GamePlayUI::_gameplayui; ui && ui->_poupRive && ui->_poupRive->parent() == o->parent())
        ui->_poupRive->SetAsLastSibling();
}
// In Time mode: the countdown stops (its display stands still).
void pauseCountdown() {
    if (!timeMode()) return;
    if (Timer* t = Timer::_time) {
        t->_runTime = true;
        t->PauseTimer();
    }
}
}  // namespace

namespace skills {
int Charges(plusSkill kind) {
    GlobalVariables* gv = profile();
    if (!gv) return 0;
    switch (kind) {
        case plusSkill::exchange: return gv->_raplace;
        case plusSkill::time: return gv->_sdTime;
        case plusSkill::rota: return gv->_sdRota;
        case plusSkill::bomb: return gv->_sdBomb;
        default: return 0;
    }
}
int FirstUseFlag(plusSkill kind) {
    GlobalVariables* gv = profile();
    if (!gv) return 0;
    switch (kind) {
        case plusSkill::exchange: return gv->_Firstraplace;
        case plusSkill::time: return gv->_FirstsdTime;
        case plusSkill::rota: return gv->_FirstsdRota;
        case plusSkill::bomb: return gv->_FirstsdBomb;
        default: return 0;
    }
}
}  // namespace skills

// ---------------------------------------------------------------- the bar -----------

void Slskill::Start() {
    _skill = this;
    StartCoroutine(LabelRoutine());
    SetStarLabel();
    collectStarFX = _posEndStar ? _posEndStar->GetInChildren<eng::ParticleEffect>() : nullptr;
    if (timeMode()) collectTimeFX = _posEndTime ? _posEndTime->GetInChildren<eng::ParticleEffect>() : nullptr;
    StartCoroutine(UnlockRoutine());
}

void Slskill::OnDestroy() {
    if (_skill == this) _skill = nullptr;
}

eng::Routine Slskill::LabelRoutine() {
    co_await eng::Wait(0.3);
    SetLabels();
}

eng::Text* Slskill::LabelOf(plusSkill kind) const {
    switch (kind) {
        case plusSkill::exchange: return _txtRaplace;
        case plusSkill::time: return _txtTime;
        case plusSkill::rota: return _txtRota;
        case plusSkill::bomb: return _txtBomb;
        default: return nullptr;
    }
}

eng::Animator* Slskill::IconOf(plusSkill kind) const {
    switch (kind) {
        case plusSkill::exchange: return _iconSLskillex;
        case plusSkill::time: return _iconSLskilltime;
        case plusSkill::rota: return _iconSLskillrota;
        case plusSkill::bomb: return _iconSLskillbomb;
        default: return nullptr;
    }
}

void Slskill::SetLabel(plusSkill kind) {
    eng::Text* t = LabelOf(kind);
    if (!t) return;
    const int n = skills::Charges(kind);
    t->setText(n <= 0 ? "+" : std::to_string(n));
}

void Slskill::SetLabels() {
    for (plusSkill k : {plusSkill::exchange, plusSkill::time, plusSkill::rota, plusSkill::bomb}) SetLabel(k);
}

void Slskill::SetStarLabel() {
    if (_star && profile()) _star->setText(std::to_string(profile()->_Star));
}

void Slskill::OnSkillGranted(plusSkill kind) {
    SetLabel(kind);
    show(_poupIcrea, false);
    if (timeMode())
        if (Timer* t = Timer::_time) {
            t->_runTime = false;
            t->ResumeTimer();
        }
}

void Slskill::Demo() {
    if (GlobalVariables* gv = profile()) gv->DemoSkill();
    SetStarLabel();
}

// ---------------------------------------------------------------- a tap -------------

void Slskill::ClickRaplace() { tap(plusSkill::exchange); }
void Slskill::ClickTime() { tap(plusSkill::time); }
void Slskill::ClickRota() { tap(plusSkill::rota); }
void Slskill::ClickBomb() {
    // Armed already: the charge of this arming is taken, and a second tap does nothing
    // (no second charge, no use counted); the bomb waits for its cell.
    if (GamePlay* gp = GamePlay::_gameplay; gp && gp->_sdBomb) return;
    tap(plusSkill::bomb);
}

void Slskill::tap(plusSkill kind) {
    GamePlay* gp = GamePlay::_gameplay;
    if (gp && gp->_checkNoTouch2Block) return;  // under the touch lock no skill reacts
    if (AdmobController* ac = AdmobController::_ad) ac->_plusskill = kind;
    GlobalVariables* gv = profile();
    if (!gv) return;
    if (skills::Charges(kind) <= 0) {
        showPopup(_poupIcrea);
        pauseCountdown();
        if (eng::Text* t = LabelOf(kind)) t->setText("+");
        return;
    }
    if (skills::FirstUseFlag(kind) == 0) {
        switch (kind) {
            case plusSkill::exchange: gv->Add_Firstraplace(1); break;
            case plusSkill::time: gv->Add_FirstsdTime(1); break;
            case plusSkill::rota: gv->Add_FirstsdRota(1); break;
            default: gv->Add_FirstsdBomb(1); break;
        }
        showPopup(_poupIcreaFirst);
        if (kind == plusSkill::exchange) {
            if (timeMode())
                if (Timer* t = Timer::_time) t->_runTime = true;
            scene().setTimeScale(0);
        } else {
            pauseCountdown();
        }
        return;  // the first tap explains the skill and never uses it
    }
    int* left = usesLeft ? usesLeft(kind) : nullptr;
    if (left && *left <= 0) {
        if (showUsedUp) showUsedUp();
        return;
    }
    use(kind);
    if (left) --*left;
}

void Slskill::use(plusSkill kind) {
    GlobalVariables* gv = profile();
    eng::trace::Event("skill", PlusSkillName(kind));
    Sfx::Play("skillUse");
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    switch (kind) {
        case plusSkill::exchange:
            if (sp) sp->SetSkillReplace();
            gv->Add_truRaplace(1);
            SetLabel(kind);
            break;
        case plusSkill::time:
            gv->Add_truTime(1);
            SetLabel(kind);
            // The time holds a minute at most: say so when the 20 s do not all fit.
            if (Timer* t = Timer::_time; t && gv->_timeSur + kTimeSkillSeconds > static_cast<float>(t->MaxTimeCounter))
                ShowNotice("skill.time.full");
            if (_clockSkilTime) TimeMoveSkill(_clockSkilTime->worldPosition(), kTimeSkillSeconds);
            if (Timer* t = Timer::_time) t->AddSeconds(kTimeSkillSeconds);  // at once, before the token lands
            break;
        case plusSkill::rota:
            if (sp) sp->SetSkillROTA();
            gv->Add_truRota(1);
            SetLabel(kind);
            break;
        case plusSkill::bomb:
            if (GamePlay* gp = GamePlay::_gameplay) rules::ClickBuyAndSDBomb(*gp);
            gv->Add_truBomb(1);
            SetLabel(kind);
            // After the count: the armed look shows a target on the badge.
            if (btnBombAnim) btnBombAnim->Play("BorderAnimaton");
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- locks -------------

void Slskill::ShowPopupNotUnlockSkillEXCHANE() { showLocked(plusSkill::exchange); }
void Slskill::ShowPopupNotUnlockSkillTIME() { showLocked(plusSkill::time); }
void Slskill::ShowPopupNotUnlockSkillBOMB() { showLocked(plusSkill::bomb); }

void Slskill::showLocked(plusSkill kind) {
    if (GamePlay* gp = GamePlay::_gameplay; gp && gp->_checkNoTouch2Block) return;
    // The locks stay drawn until the bar's unlock step 1.5 s after it shows; a tap on a
    // skill the player owns meanwhile is the skill's own tap, not a locked one.
    if (GlobalVariables* gv = profile()) {
        const bool owned =
            (kind == plusSkill::exchange && gv->_unlockSkill > 0) || (kind == plusSkill::bomb && gv->_unlockSkill2 > 0);
        if (owned) {
            if (kind == plusSkill::bomb) ClickBomb();
            else tap(kind);
            return;
        }
    }
    if (AdmobController* ac = AdmobController::_ad) ac->_plusskill = kind;
    showPopup(_poupNotUnLockSkll);
    if (timeMode())
        if (Timer* t = Timer::_time) t->PauseTimer();
}

// The unlocks by level, 1.5 s after the bar is shown: exchange at exactly level 10 (a
// player past it without the flag never gets it here), the bomb from level 15 (the
// locked popups name these levels).
eng::Routine Slskill::UnlockRoutine() {
    co_await eng::Wait(1.5);
    GlobalVariables* gv = profile();
    if (!gv) co_return;
    const int L = gv->_txtlevel;
    if (L == kExchangeUnlockLevel && gv->_unlockSkill <= 0) {
        gv->Add_unlockSkill(2);
        gv->Add_plusRaplace(1);
        showPopup(_popupNhanSkill);
        show(_clockSkilExchange, false);
        SetLabel(plusSkill::exchange);  // the free charge, not "+"
    } else if (L >= kBombUnlockLevel && gv->_unlockSkill2 <= 0) {
        // Unlocked before the popup shows, so that it opens on the bomb's picture.
        gv->Add_unlockSkill2(3);
        gv->Add_plusBomb(1);
        showPopup(_popupNhanSkill);
        show(_clockSkilBomb, false);
        SetLabel(plusSkill::bomb);
    }
    if (gv->_unlockSkill > 0) show(_clockSkilExchange, false);
    if (gv->_unlockSkill2 > 0) show(_clockSkilBomb, false);
}

// ---------------------------------------------------------------- effects -----------

void Slskill::onPlayStarFX() {
    if (collectStarFX) collectStarFX->Play();
}
void Slskill::onPlayTimeFX() {
    if (collectTimeFX) collectTimeFX->Play();
}

namespace {
// The time token of the play screen, at `from`, flying to the timer. It belongs to its
// play screen, so that seconds it carries never reach another game.
eng::Object* spawnToken(eng::Vec2 from) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return nullptr;
    eng::Object* screen = gp->object().parent() ? gp->object().parent() : gp->gameObject();
    eng::Object* fly =
        eng::res::HasTemplate("Prefabs/TimeFly") ? eng::res::Instantiate("Prefabs/TimeFly", screen) : nullptr;
    if (!fly) fly = eng::Scene::current().Create("TimeFly", screen);
    fly->setWorldPosition(from);
    fly->setLocalScale(1.f);
    fly->rotation = 0;
    fly->SetAsLastSibling();
    return fly;
}
}  // namespace

void Slskill::TimeMove(eng::Vec2 startPos, float duration) {
    eng::Object* fly = spawnToken(startPos);
    if (!fly) return;
    auto* token = fly->Add<TimeToken>();
    token->seconds = static_cast<int>(duration);
    token->origin = GamePlay::_gameplay;
    if (_posEndTime) {
        auto t = AccessOptions::Move(fly, _posEndTime->worldPosition(), items::kTimeTokenSpeed * eng::kUnitsPerWorld);
        t->SetSpeedBased();
        t->SetEase(curve);
        eng::Ref<TimeToken> tk(token);
        eng::Ref<Slskill> self(this);
        t->OnComplete([tk, self] {
            if (!tk) return;
            tk->Deliver();
            eng::Scene::current().Destroy(tk->gameObject());
            if (self) self->onPlayTimeFX();
        });
    }
    eng::Scene::current().Destroy(fly, items::kTimeTokenLife);
}

// The skill's token only shows the 20 s going to the timer: they were added at the tap.
void Slskill::TimeMoveSkill(eng::Vec2 startPos, float) {
    eng::Object* fly = spawnToken(startPos);
    if (!fly) return;
    if (!_posEndTime) {
        eng::Scene::current().Destroy(fly);
        return;
    }
    auto t = AccessOptions::Move(fly, _posEndTime->worldPosition(), items::kTimeTokenSpeed * eng::kUnitsPerWorld);
    t->SetSpeedBased();
    t->SetEase(curve);
    eng::Ref<eng::Object> f(fly);
    t->OnComplete([f] {
        if (f) eng::Scene::current().Destroy(f.get());
    });
}

// The skill shop and the skill popups.
#include "game/progress/SkillPopups.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/shell/audio/Sfx.hpp"

#include <string>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/ads/RewardedVideo.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/Slskill.hpp"
#include "game/rules/Timer.hpp"
#include "game/shell/audio/AudioManager.hpp"

// The texts of the skill popups, by skill kind (exchange, time, rotate, bomb), as tags
// of the language files. The rotate skill has no locked text of its own.
namespace {
// The order must follow the values of plusSkill, because FirstUseText picks the entry for exchange
// and rotate by casting the kind to an index.
const char* const kFirstUseTags[4] = {
    "skill.first_use.exchange",
    "skill.first_use.time",
    "skill.first_use.rota",
    "skill.first_use.bomb",
};
// The third slot is kept so that the bomb's tag stays at index 3, the same place it has in the
// first-use table.
const char* const kLockedTags[4] = {"skill.locked.exchange", "skill.locked.time", "", "skill.locked.bomb"};
}  // namespace

namespace skills {
// The caller gets a tag and its numbers rather than finished text, and any other kind gets an
// empty SkillText.
SkillText FirstUseText(plusSkill kind) {
    switch (kind) {
        case plusSkill::exchange:
        case plusSkill::rota: return {kFirstUseTags[static_cast<int>(kind)], {"3"}};  // three squares, three shapes
        // The cast to int makes the argument "20"; to_string on the float itself would give
        // "20.000000".
        case plusSkill::time: return {kFirstUseTags[1], {std::to_string(static_cast<int>(Slskill::kTimeSkillSeconds))}};
        case plusSkill::bomb: return {kFirstUseTags[3], {"3"}};  // a 3x3 square
        default: return {};
    }
}
// The levels come from the constants that UnlockRoutine tests, so the notice and the unlock agree:
// "10" for exchange, "15" for the bomb. Rotate falls to the default and returns no tag.
SkillText LockedText(plusSkill kind) {
    switch (kind) {
        case plusSkill::exchange: return {kLockedTags[0], {std::to_string(Slskill::kExchangeUnlockLevel)}};
        case plusSkill::time: return {kLockedTags[1], {"15"}};  // no lock of the bar uses it
        case plusSkill::bomb: return {kLockedTags[3], {std::to_string(Slskill::kBombUnlockLevel)}};
        default: return {};
    }
}
}  // namespace skills

namespace {
GlobalVariables* profile() { return GlobalVariables::_globalVariables; }
bool timeMode() { return GameController::gameMode == GameMode::TIMED; }
plusSkill pending() {
    AdmobController* ac = AdmobController::_ad;
    return ac ? ac->_plusskill : plusSkill::exchange;
}
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
void playAnim(eng::Animator* a, const char* state) {
    if (a) a->Play(state);
}
void rewriteBarLabels() {
    if (Slskill* bar = Slskill::_skill) bar->SetLabels();
}
// Time mode's display: the still seconds while a popup is up, the live ones after.
void stillSeconds(bool still) {
    Timer* t = Timer::_time;
    if (!timeMode() || !t || !t->_savetimeMode) return;
    if (still) {
        t->ShowStillTime();
    } else {
        show(t->_savetimeMode->timerTextViewGoldGameover ? t->_savetimeMode->timerTextViewGoldGameover->gameObject()
                                                         : nullptr,
             false);
        show(t->_savetimeMode->timerTextViewGold ? t->_savetimeMode->timerTextViewGold->gameObject() : nullptr, true);
    }
}
// The countdown runs again once the popup that stopped it closes.
void resumeCountdown() {
    if (!timeMode()) return;
    if (Timer* t = Timer::_time) {
        t->_runTime = false;
        t->ResumeTimer();
    }
}
}  // namespace

// Picks both sprites first and sets them at the end. A kind that is not a skill returns before the
// images are touched, so they keep their last picture.
void SkillArtwork::Show(plusSkill kind) {
    eng::SpritePtr head, down;
    switch (kind) {
        case plusSkill::exchange: head = _imgexchange, down = _imgIconExchange; break;
        case plusSkill::time: head = _imgTime, down = _imgIcontime; break;
        case plusSkill::rota: head = _imgerota, down = _imgIconRota; break;
        case plusSkill::bomb: head = _imgbomb, down = _imgIconBomb; break;
        default: return;
    }
    if (_headimg) _headimg->setSprite(head);
    if (_downimg) _downimg->setSprite(down);
}

// ---------------------------------------------------------------- the shop ----------

// Each opening grows the panel in from the start: its closing left it shrunk.
void PanelIcreasting::OnEnable() {
    playAnim(_anim, "Open");
    SetStarPpopupIce();
}

void PanelIcreasting::SetStarPpopupIce() {
    const plusSkill k = pending();
    if (!IsSkillKind(k)) return;
    // The array index is the kind's value, so exactly one icon is left on: for the bomb, index 3
    // is shown and 0 to 2 are hidden.
    for (size_t i = 0; i < IconSkillPopupIce.size(); ++i) show(IconSkillPopupIce[i], i == static_cast<size_t>(k));
    PlayClick();
    tintFace(k);
}

eng::Image* PanelIcreasting::faceOf(plusSkill kind) const {
    switch (kind) {
        case plusSkill::exchange: return StarPoupIceEx;
        case plusSkill::time: return StarPoupIceTime;
        case plusSkill::rota: return StarPoupIceRota;
        case plusSkill::bomb: return StarPoupIceBomb;
        default: return nullptr;
    }
}

// The price button's face: white when the stars reach the price, grey otherwise.
void PanelIcreasting::tintFace(plusSkill kind) {
    eng::Image* face = faceOf(kind);
    GlobalVariables* gv = profile();
    if (!face || !gv) return;
    // This is the exact opposite of the refusal test in buy, so the colour and the outcome agree:
    // at the exchange price of 15, 15 stars give white and 14 give grey. Only the colour changes;
    // a tap on a grey button still reaches buy and brings the notice.
    const bool affordable = gv->_Star >= skills::Price(kind);
    face->setColor(affordable ? eng::kWhite : eng::Color{0.5f, 0.5f, 0.5f, 1});
}

void PanelIcreasting::BuySkillStarEX() { buy(plusSkill::exchange); }
void PanelIcreasting::BuySkillStarTime() { buy(plusSkill::time); }
void PanelIcreasting::BuySkillStarRota() { buy(plusSkill::rota); }
void PanelIcreasting::BuySkillStarBomb() { buy(plusSkill::bomb); }

void PanelIcreasting::buy(plusSkill kind) {
    PlayClick();
    GlobalVariables* gv = profile();
    const int price = skills::Price(kind);
    if (!gv) return;
    if (gv->_Star < price) {
        show(_notStar, true);  // only the notice: no charge, no star taken
        return;
    }
    gv->Add_truStar(price);
    switch (kind) {
        case plusSkill::exchange: gv->Add_plusRaplace(1); break;
        case plusSkill::time: gv->Add_plusTime(1); break;
        case plusSkill::rota: gv->Add_plusROta(1); break;
        default: gv->Add_plusBomb(1); break;
    }
    eng::trace::Event("buy", PlusSkillName(kind));
    Sfx::Play("purchase");
    if (Slskill* bar = Slskill::_skill) {
        bar->SetLabel(kind);
        bar->SetStarLabel();
    }
    tintFace(kind);
    StarMove();
}

// The bought charge flies from the buy button to the skill's count on the bar.
void PanelIcreasting::StarMove() {
    const plusSkill k = pending();
    if (!IsSkillKind(k)) return;
    const std::string path = std::string("Prefabs/SkillFly/") + PlusSkillName(k);
    // Over the shop it starts from: the effects layer above the play screen, not the
    // board's part of it, which the play screen's popups cover.
    GamePlay* gp = GamePlay::_gameplay;
    eng::Object* layer = gp ? gp->effectsLayer.get() : nullptr;
    if (layer && layer->parent()) layer = layer->parent();
    eng::Object* fx = eng::res::HasTemplate(path) ? eng::res::Instantiate(path, layer) : nullptr;
    if (!fx) return;
    if (_btBuystar) fx->setWorldPosition(_btBuystar->worldPosition());
    fx->rotation = 0;
    fx->setLocalScale(1.f);
    Slskill* bar = Slskill::_skill;
    eng::Text* label = bar ? bar->LabelOf(k) : nullptr;
    endPos = label ? label->object().worldPosition() : fx->worldPosition();
    starOb = fx;
    auto t = AccessOptions::Move(fx, endPos, kEffectSpeed * eng::kUnitsPerWorld);
    t->SetSpeedBased();
    t->SetEase(curve);
    eng::Ref<eng::Object> f(fx);
    t->OnComplete([f, k] {
        if (f) eng::Scene::current().Destroy(f.get());
        if (Slskill* b = Slskill::_skill)
            if (eng::Animator* icon = b->IconOf(k)) icon->Play("Pressed");
    });
    eng::Scene::current().Destroy(fx, kEffectLife);
}

void PanelIcreasting::ShowRewardedVideoAd() { AskRewardedVideo(*this, &watchedVideoDone); }

void PanelIcreasting::onRewardedVideo() {
    // No charge is added here; the reward is left to the controller. The bar's OnSkillGranted is
    // what refreshes the label, hides the shop and restarts the countdown.
    if (AdmobController* ac = AdmobController::_ad) ac->RewardEarned(watchedVideoDone);
}

void PanelIcreasting::onAdClosed() {
    if (AdmobController* ac = AdmobController::_ad) ac->VideoClosed(watchedVideoDone);
}

void PanelIcreasting::ClosePoup() {
    playAnim(_anim, "Close");
    object().SetActive(false);
    scene().setTimeScale(1);
    resumeCountdown();
    // Rewrites all four counts from the profile, whatever was bought while the shop was open.
    rewriteBarLabels();
}

void PanelIcreasting::CloseAlert() { show(_notStar, false); }

// ---------------------------------------------------------------- first use ---------

void FirstUsingSkill::OnEnable() {
    // The tap that opened this popup stored the pending kind first and has already marked the
    // first use, so the next tap goes on to use the skill.
    playAnim(_anim, "Open");
    const plusSkill k = pending();
    if (IsSkillKind(k)) {
        Show(k);
        const skills::SkillText t = skills::FirstUseText(k);
        if (_txtTUTSkill) _txtTUTSkill->setTag(t.tag, t.args);
    }
    stillSeconds(true);
}

void FirstUsingSkill::ClosePoup() {
    PlayClick();
    playAnim(_anim, "Close");
    // The first tap on exchange stops the whole scene by setting the time scale to 0, so closing
    // must restore it or the game would stay frozen.
    scene().setTimeScale(1);
    resumeCountdown();
    stillSeconds(false);
    object().SetActive(false);
}

// ---------------------------------------------------------------- locked ------------

void NotUnLockSkill::OnEnable() {
    playAnim(_anim, "Open");
    const plusSkill k = pending();
    if (IsSkillKind(k)) {
        Show(k);
        const skills::SkillText t = skills::LockedText(k);
        // Rotate has no locked tag, so its popup changes the artwork but leaves the label as it
        // was.
        if (!t.tag.empty() && _txtTUTSkill) _txtTUTSkill->setTag(t.tag, t.args);
    }
    stillSeconds(true);
}

void NotUnLockSkill::ClosePoup() {
    PlayClick();
    playAnim(_anim, "Close");
    object().SetActive(false);
    scene().setTimeScale(1);
    resumeCountdown();
    stillSeconds(false);
}

// ---------------------------------------------------------------- received ----------

// The picture is the skill's from the first frame: it showed the exchange's for half a
// second before the bomb's.
void NhanSkill::OnEnable() {
    playAnim(_anim, "Open");
    SetImgBombUnlock();
}

// The bomb has just been unlocked: its artwork; otherwise the exchange skill's.
void NhanSkill::SetImgBombUnlock() {
    GlobalVariables* gv = profile();
    if (!gv) return;
    const bool bomb = gv->_unlockSkill2 > 1;
    if (!bomb && !_exchange) return;
    if (_imgSkillN) _imgSkillN->setSprite(bomb ? _bomd : _exchange);
    if (_imgSkillNheader) _imgSkillNheader->setSprite(bomb ? _nhanBomb : _nhanExchange);
}

void NhanSkill::ClosePopupNskill() {
    if (_txtTmpIconEx) _txtTmpIconEx->setText("1");
    PlayClick();
    object().SetActive(false);
}

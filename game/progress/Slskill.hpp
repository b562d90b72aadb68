// The skills bar under the tray: four skills (exchange the tray for three single
// squares, 20 more seconds, three new shapes, a bomb on a tapped cell), each with its
// charges in the profile and four uses a game. A tap uses the skill only when it may:
// without charges it opens the shop, on its very first tap the first-use popup, after
// four uses in this game the used-up popup. The bar also shows the star count, plays
// the star and time collection effects, flies the time tokens, and unlocks the exchange
// (at level 10 exactly) and the bomb (from level 15) with the skill-received popup.
// Limits: one bar per play screen (`_skill`); main thread only. The per-game counters
// and the used-up popup belong to UIMain (the shell), reached through the hooks below.
// Depends on the play core (GamePlay, BlockShapeSpawner), the Time-mode countdown, the
// profile and the ad controller's pending reward kind.
#pragma once
#include "engine/components.hpp"
#include "engine/tween.hpp"
#include "game/ads/plusSkill.hpp"

class Slskill : public eng::Component {
public:
    static eng::Ref<Slskill> _skill;

    eng::Ref<eng::Text> _txtRaplace, _txtTime, _txtRota, _txtBomb;  // charges, "+" at 0
    eng::Ref<eng::Text> _star;                                      // the player's stars
    eng::Ref<eng::Object> _poupIcrea;                               // the skill shop
    eng::Ref<eng::Object> _poupIcreaFirst;                          // the first-use popup
    eng::Ref<eng::Object> _poupNotUnLockSkll;                       // the skill-locked popup
    eng::Ref<eng::Object> _clockSkilExchange, _clockSkilBomb;       // lock overlays
    eng::Ref<eng::Object> _clockSkilTime;                           // the time skill's button
    eng::Ref<eng::Animator> btnBombAnim;
    eng::Ref<eng::Object> _posEndStar, _posEndTime;
    eng::Ref<eng::Animator> _starLeftbt;
    eng::Ref<eng::ParticleEffect> collectStarFX, collectTimeFX;
    eng::Ref<eng::Animator> _iconSLskillex, _iconSLskillrota, _iconSLskilltime, _iconSLskillbomb;
    eng::Ref<eng::Object> _popupNhanSkill;  // the skill-received popup
    eng::Ease curve = eng::Ease::InOutQuad;

    static constexpr int kUsesPerGame = 4;
    static constexpr float kTimeSkillSeconds = 20;
    static constexpr int kExchangeUnlockLevel = 10;  // exactly this level
    static constexpr int kBombUnlockLevel = 15;      // this level or a later one

    // The uses left in this game of a skill (UIMain's counters; null: not counted), and
    // the used-up popup.
    using UsesCounter = int*;
    static UsesCounter (*usesLeft)(plusSkill kind);
    static void (*showUsedUp)();

    void ClickRaplace();
    void ClickTime();
    void ClickRota();
    void ClickBomb();
    void ShowPopupNotUnlockSkillEXCHANE();
    void ShowPopupNotUnlockSkillTIME();
    void ShowPopupNotUnlockSkillBOMB();
    void TimeMove(eng::Vec2 startPos, float duration);
    void TimeMoveSkill(eng::Vec2 startPos, float duration);
    void onPlayStarFX();
    void onPlayTimeFX();
    void Demo();

    // Writes a skill's count into its label ("+" at 0 or less), or all four.
    void SetLabel(plusSkill kind);
    void SetLabels();
    void SetStarLabel();
    // A video granted one charge: the label, the shop hidden, the countdown on again.
    void OnSkillGranted(plusSkill kind);
    // The count label of a skill (where a bought charge's effect flies to).
    eng::Text* LabelOf(plusSkill kind) const;
    eng::Animator* IconOf(plusSkill kind) const;

    void Start() override;
    void OnDestroy() override;

private:
    void tap(plusSkill kind);
    void showLocked(plusSkill kind);
    void use(plusSkill kind);
    eng::Routine LabelRoutine();
    eng::Routine UnlockRoutine();
};

namespace skills {
// The profile's charges and first-use flag of a skill kind (0 for other kinds).
int Charges(plusSkill kind);
int FirstUseFlag(plusSkill kind);
// The price in stars of one charge, by skill kind (exchange, time, rotate, bomb): the
// one table the play screen's skill shop and the options panel's shop both sell at.
inline constexpr int kPrices[4] = {15, 10, 10, 20};
constexpr int Price(plusSkill kind) {
    const int i = static_cast<int>(kind);
    return i >= 0 && i < 4 ? kPrices[i] : 0;
}
}  // namespace skills

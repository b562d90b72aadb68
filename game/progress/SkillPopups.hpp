// The popups of the skills bar, all on the play screen: the skill shop (one charge for
// stars, or for a rewarded video), the first-use explanation, the skill-locked notice
// and the skill-received popup of an unlock. None is told which skill it is about: each
// reads the ad controller's pending kind, which the skill button wrote just before.
// In Time mode the button stopped the countdown before opening the shop, first-use or
// locked popup; each of them lets it run again when it closes.
// Limits: one of each per play screen; main thread only.
// Depends on the skills bar (Slskill), the ad service, the countdown and the profile.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/tween.hpp"
#include "game/ads/plusSkill.hpp"

// The artwork every skill popup shows for the pending skill.
struct SkillArtwork {
    eng::SpritePtr _imgexchange, _imgTime, _imgerota, _imgbomb;                 // the skill's picture
    eng::SpritePtr _imgIconExchange, _imgIcontime, _imgIconRota, _imgIconBomb;  // its icon
    eng::Ref<eng::Image> _headimg, _downimg;
    eng::Ref<eng::Animator> _anim;
    // Sets _headimg and _downimg to the skill's picture and icon (skills only).
    void Show(plusSkill kind);
};

class PanelIcreasting : public eng::Component, public SkillArtwork {
public:
    eng::Ref<eng::Object> _notStar;  // too few stars
    eng::Ref<eng::Image> StarPoupIceEx, StarPoupIceTime, StarPoupIceRota, StarPoupIceBomb;
    std::array<eng::Ref<eng::Object>, 4> IconSkillPopupIce;  // exchange, time, rotate, bomb
    eng::Ref<eng::Object> _btBuystar;
    eng::Ease curve = eng::Ease::InOutQuad;
    bool watchedVideoDone = false;
    eng::Vec2 endPos;
    eng::Ref<eng::Object> starOb;

    static constexpr float kEffectSpeed = 3.f;  // world units a second
    static constexpr float kEffectLife = 2.5f;

    void OnEnable() override;
    void SetStarPpopupIce();
    void BuySkillStarEX();
    void BuySkillStarTime();
    void BuySkillStarRota();
    void BuySkillStarBomb();
    void ShowRewardedVideoAd();
    void onRewardedVideo();
    void onAdClosed();
    void ClosePoup();
    void CloseAlert();
    void StarMove();

private:
    void buy(plusSkill kind);
    eng::Image* faceOf(plusSkill kind) const;
    void tintFace(plusSkill kind);
};

class FirstUsingSkill : public eng::Component, public SkillArtwork {
public:
    eng::Ref<eng::Text> _txtTUTSkill;
    void OnEnable() override;
    void ClosePoup();
};

class NotUnLockSkill : public eng::Component, public SkillArtwork {
public:
    eng::Ref<eng::Text> _txtTUTSkill;
    void OnEnable() override;
    void ClosePoup();
};

class NhanSkill : public eng::Component {
public:
    eng::Ref<eng::Image> _imgSkillN, _imgSkillNheader;
    eng::SpritePtr _bomd, _nhanBomb;
    eng::SpritePtr _exchange, _nhanExchange;  // the exchange's artwork (none: left as built)
    eng::Ref<eng::Animator> _anim;
    eng::Ref<eng::Text> _txtTmpIconEx;
    void OnEnable() override;
    void SetImgBombUnlock();
    void ClosePopupNskill();
};

namespace skills {
// The popups' texts for a skill kind: a tag of the language files and the numbers its
// placeholders take (no tag for kinds without one: the label keeps its text).
struct SkillText {
    std::string tag;
    std::vector<std::string> args;
};
SkillText FirstUseText(plusSkill kind);
SkillText LockedText(plusSkill kind);
}  // namespace skills

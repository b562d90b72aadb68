// One cell of the board: its row and column, whether it is occupied, and what it shows.
// The sprite on the main image is the cell's kind ("3", "3star", "block block_", ...);
// saved games and tutorial boards store a cell by that name.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/tween.hpp"

class GamePlay;
class SaveTime;

class Block : public eng::Component {
public:
    int rowID = 0;
    int columnID = 0;
    bool isFilled = false;
    eng::Ref<eng::Image> blockImage;
    eng::Ref<eng::Image> blockImageBreak;
    int blockID = -1;
    int bombCounter = 0;
    eng::Ref<eng::Text> txtCounter;
    bool isBomb = false;
    eng::Ref<eng::Object> _nobomb;
    eng::Ref<eng::Text> txtCounterclock;
    eng::SpritePtr _star, _star1, _star2, _star3, _star4, _star5;
    eng::SpritePtr _imgblock1, _imgblock2, _imgblock3, _imgblock4, _imgblock5, _imgblock6;
    eng::SpritePtr _itemRocket1, _itemRocket2, _itemRocket3, _itemRocket4, _itemRocket5, _itemRocket6;
    eng::Ease curve = eng::Ease::InOutQuad;  // the easing of a collected star's flight
    eng::Ref<eng::Object> _clearRocketgo;
    eng::Ref<eng::Object> _clearRocketgo2;
    bool _checknoRocket = false;
    eng::Ref<eng::ParticleEffect> _parBlock;
    eng::Ref<eng::ParticleEffect> _parBombObject;
    eng::SpritePtr BombSprite, _clockSprite;
    std::vector<eng::Ref<eng::Object>> _parClearBlock;  // one burst per colour; null until first needed
    // Makes the cell's clear burst of colour k (0..5) when it is first shown, so that a
    // board of cells that mostly never clear builds quickly.
    std::function<eng::Object*(Block&, int k)> makeClearBurst;
    eng::Ref<eng::Object> _parSparkFire;
    eng::Ref<eng::Animator> m_animator;
    int hashEmty = 0;
    int hashWarningBomb = 0;
    eng::Ref<eng::Image> _imgEndTime;
    int _itemch = 0;
    eng::Ref<SaveTime> _saveTime;       // the clock's countdown, enabled only on a clock cell
    eng::Ref<eng::Button> _cellButton;  // taken by the bomb skill while it waits for a tap

    void Awake() override;
    void Start() override;

    void SetHighlightImage(const eng::SpritePtr& sprite);
    void StopHighlighting();
    void SetBlockImage(const eng::SpritePtr& sprite, int _blockID);
    void ResetBlock();
    void onChangeBreakingSprite();
    void ChangeBreakingSpriteOff();
    bool haveNoItem() const;

    // Clearing.
    void ClearBlock();
    void SetParClearBlock(int a);

    // Items carried by cells (the rest of what items do is the rules' code:
    // game/rules/PlayRules.hpp).
    void ConvertToItemchan();
    void StarMove();
    // A clock is told by either image showing the clock look: the overlay, or (in boards
    // written by older saves) the main image.
    bool hasClock() const;
    // The clear's shrink: the main image goes to scale zero over 0.5 s, then is scale one
    // again and, if nothing was dropped in meanwhile, clear and without a sprite.
    void ShrinkAway();
    // What a clear does to the cell's item (a bomb's counter goes, a clock's seconds fly
    // to the countdown); the rules set it.
    static void (*onCleared)(Block&);
    // The cell's index in the board order (row by row from the top).
    int boardIndex() const;
    // The cell's collider (on its own object, where it stays once found), or null.
    eng::BoxCollider2D* collider() const {
        if (!collider_) collider_ = object().Get<eng::BoxCollider2D>();
        return collider_;
    }

    // The cell's kind: the name of its main sprite, "" when it shows none.
    std::string kind() const;
    int plainColour() const;  // 1..6 for a plain square, 0 otherwise
    std::array<eng::SpritePtr, 6> plainSprites() const;
    bool isStarSprite(const eng::SpritePtr& s) const;
    bool isRocketSprite(const eng::SpritePtr& s) const;

private:
    mutable eng::BoxCollider2D* collider_ = nullptr;
};

// Cell looks and the per-cell clear.
#include "game/core/Block.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/persist/profile/Statistics.hpp"

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

using eng::Color;

namespace {
// Gives null for a picture that is not in the resources instead of loading it, so a look can be
// missing; the comparisons further down test for null for that reason.
eng::SpritePtr sprite(const std::string& path) {
    return eng::res::HasSprite(path) ? eng::res::LoadSprite(path) : nullptr;
}
}  // namespace

namespace {
// The shared cell looks, looked up once: every cell refers to the same sprites.
struct CellLooks {
    // Index 0 to 5 stands for colour 1 to 6 in all three arrays; an entry is null when its picture
    // is missing.
    eng::SpritePtr plain[6], star[6], rocket[6], bomb, clock;
};
// Built on the first call and kept for the rest of the run. Since every cell copies these same
// pointers, a cell's look can be told by comparing pointers rather than names.
const CellLooks& looks() {
    static CellLooks l = [] {
        CellLooks c;
        for (int k = 0; k < 6; ++k) {
            // The pictures count from 1: k = 2 loads "3", "3star" and "3rocket".
            std::string n = std::to_string(k + 1);
            c.plain[k] = sprite("Sprites/" + n);
            c.star[k] = sprite("Sprites/" + n + "star");
            c.rocket[k] = sprite("Sprites/" + n + "rocket");
        }
        c.bomb = sprite("Sprites/Bomb");
        c.clock = sprite("Sprites/Layer 113");
        return c;
    }();
    return l;
}
}  // namespace

// The star fields count from a bare `_star`, so colour 3 is `_imgblock3` and `_itemRocket3` but
// `_star2`.
void Block::Awake() {
    const CellLooks& l = looks();
    _imgblock1 = l.plain[0];
    _imgblock2 = l.plain[1];
    _imgblock3 = l.plain[2];
    _imgblock4 = l.plain[3];
    _imgblock5 = l.plain[4];
    _imgblock6 = l.plain[5];
    _star = l.star[0];
    _star1 = l.star[1];
    _star2 = l.star[2];
    _star3 = l.star[3];
    _star4 = l.star[4];
    _star5 = l.star[5];
    _itemRocket1 = l.rocket[0];
    _itemRocket2 = l.rocket[1];
    _itemRocket3 = l.rocket[2];
    _itemRocket4 = l.rocket[3];
    _itemRocket5 = l.rocket[4];
    _itemRocket6 = l.rocket[5];
    BombSprite = l.bomb;
    _clockSprite = l.clock;
}

void Block::Start() {
    if (!blockImage) return;
    // The square fills its own slot in every mode. (Time and Blast drew it at 120 units
    // in 100-unit slots: the squares met without gaps and spilled over the board's edge.)
    const float side = object().size().x > 0 ? object().size().x : 100.f;
    blockImage->object().setSize({side, side});
    // A cell without a sprite starts fully transparent; one that already has a look keeps its
    // colour.
    if (!blockImage->sprite()) blockImage->setColor({0, 0, 0, 0});
    _parSparkFire = blockImage->object().Find("parSparkFire");
    m_animator = object().Get<eng::Animator>();
    hashEmty = eng::Animator::StringToHash("EmtyAnim");
    hashWarningBomb = eng::Animator::StringToHash("WarningBomb");
}

std::array<eng::SpritePtr, 6> Block::plainSprites() const {
    return {_imgblock1, _imgblock2, _imgblock3, _imgblock4, _imgblock5, _imgblock6};
}

// The null test comes first because a missing star picture leaves its field null, and an empty
// cell would then count as a star.
bool Block::isStarSprite(const eng::SpritePtr& s) const {
    return s && (s == _star || s == _star1 || s == _star2 || s == _star3 || s == _star4 || s == _star5);
}
bool Block::isRocketSprite(const eng::SpritePtr& s) const {
    return s && (s == _itemRocket1 || s == _itemRocket2 || s == _itemRocket3 || s == _itemRocket4 ||
                 s == _itemRocket5 || s == _itemRocket6);
}

// Compares the shown sprite with the six plain ones by pointer: a match at index 2 returns 3.
// Stars, rockets, bombs and empty cells give 0, which callers use as "not a plain square".
int Block::plainColour() const {
    if (!blockImage || !blockImage->sprite()) return 0;
    auto plain = plainSprites();
    for (int i = 0; i < 6; ++i)
        if (plain[static_cast<size_t>(i)] && blockImage->sprite() == plain[static_cast<size_t>(i)]) return i + 1;
    return 0;
}

std::string Block::kind() const {
    if (!blockImage || !blockImage->sprite()) return "";
    return blockImage->sprite()->name;
}

// Shows a half-transparent preview. `isFilled` goes true but `blockID` is left alone, so a
// previewed empty cell still has -1 and ClearBlock passes over it. A shrink still running is
// killed first, as its end would take the preview's sprite away.
void Block::SetHighlightImage(const eng::SpritePtr& s) {
    isFilled = true;
    eng::DOKill(&blockImage->object(), false);
    blockImage->setSprite(s);
    blockImage->setColor({1, 1, 1, 0.5f});
}

// Meant for previewed cells: it blanks the image and `isFilled` without looking at `blockID`, so
// an occupied cell would lose its look but keep its id.
void Block::StopHighlighting() {
    isFilled = false;
    eng::DOKill(&blockImage->object(), false);
    blockImage->setSprite(nullptr);
    blockImage->setColor({1, 1, 1, 0});
}

void Block::SetBlockImage(const eng::SpritePtr& s, int _blockID) {
    eng::DOKill(&blockImage->object(), false);
    // A shrink killed halfway leaves the image at a partial scale, so full size is set again.
    blockImage->object().setLocalScale(1.f);
    blockImage->setSprite(s);
    blockImage->setColor({1, 1, 1, 1});
    blockID = _blockID;
    isFilled = true;
}

// Marks the cell empty by `blockID` only; `isFilled` and the main sprite are left to the caller
// and to ShrinkAway. The id is set before getFilledBocks is called, so the cell already reads as
// empty there.
void Block::ResetBlock() {
    blockID = -1;
    if (GamePlay* gp = GamePlay::_gameplay) {
        gp->_rkBlockList.clear();
        gp->getFilledBocks();
    }
    if (_parSparkFire) _parSparkFire->SetActive(false);
    if (m_animator) m_animator->Play("EmtyAnim");
    ChangeBreakingSpriteOff();
}

// Swaps the main image for the breaking one of the same colour, "ImgBreak/3" for colour 3. Cells
// that are not plain squares stay as they are. ChangeBreakingSpriteOff swaps back.
void Block::onChangeBreakingSprite() {
    int k = plainColour();
    if (k == 0 || !blockImageBreak) return;
    blockImageBreak->setSprite(eng::res::LoadSprite("ImgBreak/" + std::to_string(k)));
    blockImage->object().SetActive(false);
    blockImageBreak->object().SetActive(true);
}

void Block::ChangeBreakingSpriteOff() {
    if (blockImage) blockImage->object().SetActive(true);
    if (blockImageBreak) blockImageBreak->object().SetActive(false);
}

bool Block::hasClock() const {
    // Without this test a missing clock picture would equal the null sprite of an empty image, and
    // empty cells would pass for clocks.
    if (!_clockSprite) return false;
    if (_imgEndTime && _imgEndTime->sprite() == _clockSprite) return true;
    return blockImage && blockImage->sprite() == _clockSprite;
}

// With 10 columns, row 2 and column 3 give 23.
int Block::boardIndex() const {
    int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    return rowID * cols + columnID;
}

bool Block::haveNoItem() const {
    if (!blockImage) return true;
    const auto& s = blockImage->sprite();
    // An empty main image does not settle it, as the overlay may still show a clock.
    if (!s) return !hasClock();
    if (isStarSprite(s) || isRocketSprite(s)) return false;
    if (BombSprite && s == BombSprite) return false;
    // A clock sits on the overlay over a plain square; the overlay counts too.
    return !hasClock();
}

// Shows burst `a` and hides the others. The size of `_parClearBlock` bounds the valid indexes; an
// index outside it, such as -1, makes nothing and hides them all.
void Block::SetParClearBlock(int a) {
    if (a >= 0 && static_cast<size_t>(a) < _parClearBlock.size() && !_parClearBlock[static_cast<size_t>(a)] &&
        makeClearBurst)
        _parClearBlock[static_cast<size_t>(a)] = makeClearBurst(*this, a);
    for (size_t i = 0; i < _parClearBlock.size(); ++i) {
        eng::Object* p = _parClearBlock[i];
        if (!p) continue;
        bool on = static_cast<int>(i) == a;
        p->SetActive(on);
        if (on)
            if (auto* fx = p->Get<eng::ParticleEffect>()) fx->Play();
    }
}

void Block::ShrinkAway() {
    if (!blockImage) return;
    eng::Object* img = &blockImage->object();
    eng::Ref<Block> self(this);
    // The cell may be gone when the tween ends, so `img` is touched only after `self` has been
    // checked.
    eng::DOScale(img, 0.f, 0.5f)->OnComplete([self, img] {
        if (!self) return;
        img->setLocalScale(1.f);
        // Tested at the end of the shrink, not at its start: ClearBlock starts the shrink before
        // ResetBlock sets -1, and a cell filled since then keeps its sprite.
        if (self->blockID == -1) {
            self->blockImage->setColor({1, 1, 1, 0});
            self->blockImage->setSprite(nullptr);
        }
    });
}

void (*Block::onCleared)(Block&) = nullptr;

// A cell with `blockID` -1 is skipped, so clearing twice does nothing the second time. The colour
// is read first, and ResetBlock comes last because it sets the id that this guard tests.
void Block::ClearBlock() {
    if (blockID == -1) return;
    int colour = plainColour();
    if (colour > 0) SetParClearBlock(colour - 1);
    if (txtCounterclock) txtCounterclock->object().SetActive(false);
    if (txtCounter) txtCounter->object().SetActive(false);
    ShrinkAway();
    isFilled = false;
    // The items' part of the clear (a bomb's counter, a clock's seconds).
    if (onCleared) onCleared(*this);
    // Still readable here, as the shrink drops the sprite only when it ends.
    const auto s = blockImage->sprite();
    if (isStarSprite(s)) StarMove();
    if (colour > 0 && _parBlock) _parBlock->Play();
    if (BombSprite && s == BombSprite)
        if (GamePlay::_gameplay) GamePlay::_gameplay->_NomovePauseBlast = false;
    ResetBlock();
}

// Id 0 makes the cell count as occupied, so ClearBlock will act on it. Without a play screen the
// cell is left unchanged.
void Block::ConvertToItemchan() {
    if (!GamePlay::_gameplay) return;
    eng::DOKill(&blockImage->object(), false);
    blockImage->object().setLocalScale(1.f);
    blockImage->setSprite(GamePlay::_gameplay->_itemchan);
    blockImage->setColor({1, 1, 1, 1});
    blockID = 0;
    isFilled = true;
}

void Block::StarMove() {
    // A star flies from the cell to the star counter and is counted when it arrives.
    GamePlay* gp = GamePlay::_gameplay;
    eng::Object* layer = gp && gp->effectsLayer ? gp->effectsLayer : nullptr;
    eng::Object* target = gp ? gp->starCounter : nullptr;
    eng::Object* fly =
        eng::res::HasTemplate("Prefabs/StarFly") ? eng::res::Instantiate("Prefabs/StarFly", layer) : nullptr;
    // The star is the player's: it counts on arrival even when its play screen has gone
    // meanwhile, and it touches only the profile and the bar of a screen still there.
    auto collect = [] {
        // Captures nothing, so it can run after the cell has gone. The statistics count the star
        // even when there is no profile to add it to.
        eng::trace::Event("star");
        stats::StarEarned();
        GlobalVariables* gv = GlobalVariables::_globalVariables;
        if (!gv) return;
        gv->Add_Star(1);
        if (GamePlay::onStarsChanged) GamePlay::onStarsChanged(gv->_Star);
    };
    // With no flight there is no arrival to wait for, so the star is counted at once and
    // `onStarCollected` is not called.
    if (!fly || !target) {
        collect();
        return;
    }
    fly->setWorldPosition(object().worldPosition());
    fly->setLocalScale(1.f);
    // Speed-based, so the last argument is a speed and not a duration: a counter 7 world units
    // away is reached in 2 seconds.
    auto t = AccessOptions::Move(fly, target->worldPosition(), 3.5f * eng::kUnitsPerWorld);
    t->SetSpeedBased();
    t->SetEase(curve);
    // The flying star may be destroyed before it arrives, so it is held by a reference that is
    // checked before Destroy.
    eng::Ref<eng::Object> f(fly);
    t->OnComplete([f, collect] {
        collect();
        if (GamePlay::onStarCollected) GamePlay::onStarCollected();
        if (f) eng::Scene::current().Destroy(f.get());
    });
}

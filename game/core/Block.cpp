// Cell looks and the per-cell clear.
#include "game/core/Block.hpp"

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/ScoreManager.hpp"
#include "game/persist/GlobalVariables.hpp"

using eng::Color;

namespace {
eng::SpritePtr sprite(const std::string& path) {
    return eng::res::HasSprite(path) ? eng::res::LoadSprite(path) : nullptr;
}
}  // namespace

void Block::Awake() {
    // The cell's sprites are scene values: every cell refers to the same shared looks.
    _imgblock1 = sprite("Sprites/1");
    _imgblock2 = sprite("Sprites/2");
    _imgblock3 = sprite("Sprites/3");
    _imgblock4 = sprite("Sprites/4");
    _imgblock5 = sprite("Sprites/5");
    _imgblock6 = sprite("Sprites/6");
    _star = sprite("Sprites/1star");
    _star1 = sprite("Sprites/2star");
    _star2 = sprite("Sprites/3star");
    _star3 = sprite("Sprites/4star");
    _star4 = sprite("Sprites/5star");
    _star5 = sprite("Sprites/6star");
    _itemRocket1 = sprite("Sprites/1rocket");
    _itemRocket2 = sprite("Sprites/2rocket");
    _itemRocket3 = sprite("Sprites/3rocket");
    _itemRocket4 = sprite("Sprites/4rocket");
    _itemRocket5 = sprite("Sprites/5rocket");
    _itemRocket6 = sprite("Sprites/6rocket");
    BombSprite = sprite("Sprites/Bomb");
    _clockSprite = sprite("Sprites/Layer 113");
}

void Block::Start() {
    if (!blockImage) return;
    GameMode m = GameController::gameMode;
    float side = (m == GameMode::TIMED || m == GameMode::BLAST) ? 120.f : 100.f;
    blockImage->object().setSize({side, side});
    if (!blockImage->sprite()) blockImage->setColor({0, 0, 0, 0});
    _parSparkFire = blockImage->object().Find("parSparkFire");
    m_animator = object().Get<eng::Animator>();
    hashEmty = eng::Animator::StringToHash("EmtyAnim");
    hashWarningBomb = eng::Animator::StringToHash("WarningBomb");
}

std::array<eng::SpritePtr, 6> Block::plainSprites() const {
    return {_imgblock1, _imgblock2, _imgblock3, _imgblock4, _imgblock5, _imgblock6};
}

bool Block::isStarSprite(const eng::SpritePtr& s) const {
    return s && (s == _star || s == _star1 || s == _star2 || s == _star3 || s == _star4 || s == _star5);
}
bool Block::isRocketSprite(const eng::SpritePtr& s) const {
    return s && (s == _itemRocket1 || s == _itemRocket2 || s == _itemRocket3 || s == _itemRocket4 ||
                 s == _itemRocket5 || s == _itemRocket6);
}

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

void Block::SetHighlightImage(const eng::SpritePtr& s) {
    isFilled = true;
    eng::DOKill(&blockImage->object(), false);
    blockImage->setSprite(s);
    blockImage->setColor({1, 1, 1, 0.5f});
}

void Block::StopHighlighting() {
    isFilled = false;
    eng::DOKill(&blockImage->object(), false);
    blockImage->setSprite(nullptr);
    blockImage->setColor({1, 1, 1, 0});
}

void Block::SetBlockImage(const eng::SpritePtr& s, int _blockID) {
    eng::DOKill(&blockImage->object(), false);
    blockImage->object().setLocalScale(1.f);
    blockImage->setSprite(s);
    blockImage->setColor({1, 1, 1, 1});
    blockID = _blockID;
    isFilled = true;
}

void Block::ResetBlock() {
    blockID = -1;
    if (auto* gp = GamePlay::_gameplay) {
        gp->_rkBlockList.clear();
        gp->_rkBlockList2.clear();
        for (Block* b : gp->blockGrid)
            if (b->isFilled && b->haveNoItem()) gp->_rkBlockList2.push_back(b);
    }
    if (_parSparkFire) _parSparkFire->SetActive(false);
    if (m_animator) m_animator->Play("EmtyAnim");
    ChangeBreakingSpriteOff();
}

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

bool Block::haveNoItem() const {
    if (!blockImage) return true;
    const auto& s = blockImage->sprite();
    if (!s) return true;
    if (isStarSprite(s) || isRocketSprite(s)) return false;
    if (BombSprite && s == BombSprite) return false;
    if (_clockSprite && s == _clockSprite) return false;
    return true;
}

void Block::SetParClearBlock(int a) {
    for (size_t i = 0; i < _parClearBlock.size(); ++i) {
        eng::Object* p = _parClearBlock[i];
        if (!p) continue;
        bool on = static_cast<int>(i) == a;
        p->SetActive(on);
        if (on)
            if (auto* fx = p->Get<eng::ParticleEffect>()) fx->Play();
    }
}

void Block::ClearBlock() {
    if (blockID == -1) return;
    int colour = plainColour();
    if (colour > 0) SetParClearBlock(colour - 1);
    if (txtCounterclock) txtCounterclock->object().SetActive(false);
    if (txtCounter) txtCounter->object().SetActive(false);

    eng::Object* img = &blockImage->object();
    eng::Ref<Block> self(this);
    eng::DOScale(img, 0.f, 0.5f)->OnComplete([self, img] {
        if (!self) return;
        img->setLocalScale(1.f);
        if (self->blockID == -1) {
            self->blockImage->setColor({1, 1, 1, 0});
            self->blockImage->setSprite(nullptr);
        }
    });
    isFilled = false;
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST || m == GameMode::CHALLENGE) RemoveCounter();
    const auto s = blockImage->sprite();
    if (isStarSprite(s)) StarMove();
    if (colour > 0 && _parBlock) _parBlock->Play();
    if (BombSprite && s == BombSprite)
        if (GamePlay::_gameplay) GamePlay::_gameplay->_NomovePauseBlast = false;
    ResetBlock();
}

void Block::ConvertToItemchan() {
    if (!GamePlay::_gameplay) return;
    eng::DOKill(&blockImage->object(), false);
    blockImage->object().setLocalScale(1.f);
    blockImage->setSprite(GamePlay::_gameplay->_itemchan);
    blockImage->setColor({1, 1, 1, 1});
    blockID = 0;
    isFilled = true;
}

void Block::SetItemChan() {
    int before = _itemch;
    ++_itemch;
    if (before == 0) {
        if (GamePlay::_gameplay) blockImage->setSprite(GamePlay::_gameplay->_itemchan1);
    } else if (before == 1) {
        ClearBlock();
        if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(10, true);
    }
}

void Block::RemoveCounter() {
    if (txtCounter) {
        txtCounter->setText("");
        txtCounter->object().SetActive(false);
    }
    bombCounter = 0;
    isBomb = false;
}

void Block::StarMove() {
    // A star flies from the cell to the star counter and is counted when it arrives.
    auto* gp = GamePlay::_gameplay;
    eng::Object* layer = gp && gp->effectsLayer ? gp->effectsLayer : nullptr;
    eng::Object* target = gp ? gp->starCounter : nullptr;
    eng::Object* fly = eng::res::HasTemplate("Prefabs/StarFly") ? eng::res::Instantiate("Prefabs/StarFly", layer) : nullptr;
    auto collect = [] {
        if (GlobalVariables::_globalVariables) GlobalVariables::_globalVariables->Add_Star(1);
    };
    if (!fly || !target) { collect(); return; }
    fly->setWorldPosition(object().worldPosition());
    fly->setLocalScale(1.f);
    auto t = eng::DOMove(fly, target->worldPosition(), 3.5f * eng::kUnitsPerWorld);
    t->SetSpeedBased();
    t->SetEase(eng::Ease::InOutQuad);
    eng::Ref<eng::Object> f(fly);
    t->OnComplete([f, collect] {
        collect();
        if (f) eng::Scene::current().Destroy(f.get());
    });
}

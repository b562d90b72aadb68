// The first-play hand.
#include "game/shell/HelpClassic.hpp"
#include "game/persist/profile/AccessOptions.hpp"

#include <algorithm>

#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GamePlay.hpp"
#include "game/shell/stack/StackManager.hpp"

// The built alphas must be recorded before setOpacity(0) overwrites them. A null entry still
// stores 1, keeping the indices in step; setOpacity relies on that, so neither list may grow after
// this.
void HelpClassic::Start() {
    for (eng::Image* img : fadeImages) imageAlpha_.push_back(img ? img->color().a : 1.f);
    for (eng::Text* t : fadeTexts) textAlpha_.push_back(t ? t->color().a : 1.f);
    frameFirstShape();
    setOpacity(0);
    if (handImage) handImage->SetActive(false);
    Invoke("StartHelp", kAppear, [this] { StartHelp(); });
}

void HelpClassic::frameFirstShape() {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    eng::Object* box = sp && !sp->ShapeContainers.empty() ? sp->ShapeContainers[0].get() : nullptr;
    const eng::Vec2 half{eng::kCanvasWidth / 2, eng::kCanvasHeight / 2};
    eng::Vec2 lo{0, 0}, hi{0, 0};  // the hole, in the screen's units (no hole without a tray)
    if (box) {
        const eng::Vec2 c = box->worldPosition() - object().worldPosition();
        const eng::Vec2 h = box->size() * box->worldScale() * 0.5f;
        // The hole is measured from this screen's centre and clipped to the canvas, so no shade
        // gets an edge beyond it.
        lo = {std::max(c.x - h.x, -half.x), std::max(c.y - h.y, -half.y)};
        hi = {std::min(c.x + h.x, half.x), std::min(c.y + h.y, half.y)};
    }
    auto place = [](eng::Object* o, eng::Vec2 a, eng::Vec2 b) {
        if (!o) return;
        o->setLocalPosition((a + b) * 0.5f);
        o->setSize({std::max(b.x - a.x, 0.f), std::max(b.y - a.y, 0.f)});
    };
    // Top and bottom span the full width, left and right only the hole's height, so the
    // translucent parts never overlap into darker bands. Without a tray lo and hi are both zero:
    // top and bottom meet at the middle and the side parts have no height.
    if (shades.size() == 4) {
        place(shades[0], {-half.x, hi.y}, {half.x, half.y});
        place(shades[1], {-half.x, -half.y}, {half.x, lo.y});
        place(shades[2], {-half.x, lo.y}, {lo.x, hi.y});
        place(shades[3], {hi.x, lo.y}, {half.x, hi.y});
    }
    if (spot) {
        spot->setLocalPosition((lo + hi) * 0.5f);
        spot->SetActive(box != nullptr);
    }
    // Leaves 40 units between the hole and the caption's lower edge: with hi.y -500 and a height
    // of 120, its centre lands at -400.
    if (caption) caption->setLocalPosition({0, hi.y + caption->size().y / 2 + 40});
}

// Scales the recorded alpha, not the current one, so repeated calls don't compound: an image built
// at 0.8 gets 0.4 at half opacity.
void HelpClassic::setOpacity(float a) {
    opacity_ = a;
    for (size_t i = 0; i < fadeImages.size(); ++i)
        if (eng::Image* img = fadeImages[i]) {
            eng::Color c = img->color();
            c.a = imageAlpha_[i] * a;
            img->setColor(c);
        }
    for (size_t i = 0; i < fadeTexts.size(); ++i)
        if (eng::Text* t = fadeTexts[i]) {
            eng::Color c = t->color();
            c.a = textAlpha_[i] * a;
            t->setColor(c);
        }
}

// A mode's help screen opened over this one (the first Time or Blast game) is read
// first: the hand, its ring and the caption wait for it to close, instead of showing
// through its dimming.
bool HelpClassic::modeHelpOpen() const {
    StackManager* sm = StackManager::instance;
    if (!sm) return false;
    // This screen's own name may carry the same prefix, so it is left out; otherwise it would wait
    // for itself.
    for (const std::string& n : sm->ScreenNames())
        if (n.rfind("Help-", 0) == 0 && n != object().name()) return true;
    return false;
}

// Reschedules itself until no mode help is open. Once past that, a missing hand, tray or play
// object ends it with no further try, and handShown() stays false.
void HelpClassic::StartHelp() {
    if (modeHelpOpen()) {
        Invoke("StartHelp", kModeHelpPoll, [this] { StartHelp(); });
        return;
    }
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    GamePlay* gp = GamePlay::_gameplay;
    if (!handImage || !sp || !gp || sp->ShapeContainers.empty() || !sp->ShapeContainers[0]) return;
    constexpr float U = eng::kUnitsPerWorld;
    // The fingertip rests just right of and below the shape waiting in the first
    // container (nothing of this screen covers it), and goes to the board area.
    firstPosition = sp->ShapeContainers[0]->worldPosition() - eng::Vec2{-kOffset.x, -kOffset.y} * U;
    eng::Object* board = gp->object().Find("Game-Content");
    // Without that child, the play object's own position is the target.
    secondPosition = (board ? board : gp->gameObject())->worldPosition();
    handImage->setWorldPosition(firstPosition);
    handImage->SetActive(true);
    started_ = true;
    eng::DOValue(gameObject(), 0.f, 1.f, kFadeIn, [this](float a) { setOpacity(a); })
        ->SetEase(eng::Ease::Linear)
        .OnComplete([this] { loop(); });
}

// Each round is two chained moves whose last completion calls this again, 3.5 s by the constants
// (1 + 1 + 1 + 0.5). The callbacks test self because the component may be gone when a move ends.
void HelpClassic::loop() {
    if (!handImage) return;
    handImage->setWorldPosition(firstPosition);
    eng::Object* hand = handImage.get();
    eng::Ref<HelpClassic> self(this);
    AccessOptions::Move(hand, secondPosition, kToBoard)->SetDelay(kWait).OnComplete([self, hand] {
        if (!self) return;
        AccessOptions::Move(hand, self->firstPosition, kBack)->SetDelay(kWait).OnComplete([self] {
            if (self) self->loop();
        });
    });
}

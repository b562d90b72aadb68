// What the items on cells do: stars fly to the counter, rockets fly across the board and
// clear what they touch (and fire the rockets they meet), clocks count their 9 seconds
// down on the overlay and give what is left to the countdown when cleared, barriers
// crack on their first hit and break on their second for 10 points, bombs show their
// counter with a burning fuse.
#include "game/rules/CellItems.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/rules/PlayRules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/rules/ScoreManager.hpp"

namespace {
// The two modes in which clearing a cell also drops its bomb counter.
bool blastLike() {
    GameMode m = GameController::gameMode;
    return m == GameMode::BLAST || m == GameMode::CHALLENGE;
}
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
// The clock overlay goes: no sprite, hidden.
void removeOverlay(Block& b) {
    if (!b._imgEndTime) return;
    b._imgEndTime->setSprite(nullptr);
    b._imgEndTime->object().SetActive(false);
}
// Disabling also ends the per-frame updates. The timer goes to 0 here, so anyone who needs the
// seconds left must read them first, as CollectClock does.
void stopClock(Block& b) {
    if (SaveTime* st = b._saveTime) {
        st->setEnabled(false);
        st->timer = 0;
    }
}
}  // namespace

namespace rules {

// ---------------------------------------------------------------- barrier -----------

void SetItemChan(Block& b) {
    // The branches use the count from before this hit: 0 cracks the barrier, 1 breaks it, and any
    // higher count changes nothing but the count.
    int before = b._itemch;
    ++b._itemch;
    if (before == 0) {
        // The cracked sprite is one of the two that ClearBlock::OnTriggerEnter2D looks for, so the
        // next hit is still sent here and not to the ordinary clear.
        if (GamePlay::_gameplay) b.blockImage->setSprite(GamePlay::_gameplay->_itemchan1);
    } else if (before == 1) {
        b.ClearBlock();
        if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(10, true);
        // The Level-mode bar takes the same 10 points, then the level is checked.
        GamePlay* gp = GamePlay::_gameplay;
        if (gp && !gp->_checkSLDlassic && GamePlay::onScoreBar) GamePlay::onScoreBar(10);
        if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    }
}

// ---------------------------------------------------------------- conversions -------

void ConvertToItemRocket(Block& b) {
    // A cell with no plain colour reports 0 and is left as it is. Otherwise the number is 1-based:
    // colour 3 takes rockets[2], which is _itemRocket3.
    int k = b.plainColour();
    if (k == 0) return;
    const eng::SpritePtr rockets[6] = {b._itemRocket1, b._itemRocket2, b._itemRocket3,
                                       b._itemRocket4, b._itemRocket5, b._itemRocket6};
    // A rocket sprite that is not set leaves the cell in its plain colour.
    if (rockets[k - 1]) b.blockImage->setSprite(rockets[k - 1]);
}

// Puts a running clock on the cell. The block's own sprite is kept under the overlay, because that
// square is what remains when the clock runs out.
void ConvertToTIMEE(Block& b, int counterValue) {
    b.blockImage->object().SetActive(true);
    if (b._imgEndTime) {
        b._imgEndTime->object().SetActive(true);
        b._imgEndTime->setSprite(b._clockSprite);
        b._imgEndTime->setColor({1, 1, 1, 1});
    }
    show(b.txtCounterclock ? b.txtCounterclock->gameObject() : nullptr, true);
    show(b.txtCounter ? b.txtCounter->gameObject() : nullptr, false);
    eng::Color c = b.blockImage->color();
    b.blockImage->setColor({c.r, c.g, c.b, 1});
    b.isFilled = true;
    // Any value but -1 marks the cell as occupied; ClearClockRocket would skip it otherwise.
    b.blockID = 0;
    if (SaveTime* st = b._saveTime) {
        st->timer = static_cast<float>(counterValue);
        st->setEnabled(true);
    }
    // The seconds show from the start, not only from the clock's first frame.
    if (b.txtCounterclock) {
        char buf[8];
        // Two digits, wrapped at 60 as in SaveTime::Update, so the text does not jump on the first
        // frame: 9 gives "09", 75 would give "15".
        std::snprintf(buf, sizeof buf, "%02d", counterValue % 60);
        b.txtCounterclock->setText(buf);
    }
}

// Turns the cell into a bomb whatever it showed before, so each piece of state an earlier item may
// have left (tween, scale, colour, clock text) is set again.
void ConvertToBomb(Block& b, int counterValue) {
    // Running tweens are stopped before the scale is set; one still at work could go on changing
    // it afterwards.
    eng::DOKill(&b.blockImage->object(), false);
    b.blockImage->object().setLocalScale(1.f);
    b.blockImage->setSprite(b.BombSprite);
    show(b.txtCounterclock ? b.txtCounterclock->gameObject() : nullptr, false);
    show(b.txtCounter ? b.txtCounter->gameObject() : nullptr, true);
    if (b.txtCounter) b.txtCounter->setColor({1, 1, 1, 1});  // a warning of an earlier bomb ends here
    b.blockID = 0;
    b.blockImage->setColor({1, 1, 1, 1});
    b.isFilled = true;
    b.isBomb = true;
    show(b._parSparkFire, true);
    SetCounter(b, counterValue);
}

// Sets the number and its label together. It does not mark the cell as a bomb: ConvertToBomb does
// that, while RemoveCounter takes back both the number and the mark.
void SetCounter(Block& b, int counterValue) {
    if (b.txtCounter) {
        b.txtCounter->object().SetActive(true);
        b.txtCounter->setText(std::to_string(counterValue));
    }
    b.bombCounter = counterValue;
}

// Does no harm on a cell without a bomb, so the clearing code calls it on the game mode alone
// without asking what the cell held.
void RemoveCounter(Block& b) {
    if (b.txtCounter) {
        b.txtCounter->setText("");
        b.txtCounter->object().SetActive(false);
    }
    b.bombCounter = 0;
    b.isBomb = false;
}

// ---------------------------------------------------------------- rockets -----------

void FireRockets(Block& b) {
    // Rockets already in flight are not traced a second time; the event is written only when
    // neither of the two is showing.
    const bool out =
        (b._clearRocketgo && b._clearRocketgo->activeSelf()) || (b._clearRocketgo2 && b._clearRocketgo2->activeSelf());
    if (!out) eng::trace::Event("fx", "Rocket " + std::to_string(b.boardIndex()));
    show(b._clearRocketgo, true);
    show(b._clearRocketgo2, true);
    // Raised here but lowered only by offBoxRocket, which the caller has to start;
    // ClearClockRocket does so right after this call.
    b._checknoRocket = true;
    // The cell goes over its neighbours so that its rockets fly above the board.
    b.object().SetAsLastSibling();
}

// The ordinary clear of an occupied cell, followed by the effect of what it held: rockets fire, a
// star flies off, a bomb releases its pause, a clock sends its seconds. Barriers are sorted out by
// the callers beforehand.
void ClearClockRocket(Block& b) {
    if (b.blockID == -1) return;
    show(b.txtCounterclock ? b.txtCounterclock->gameObject() : nullptr, false);
    show(b.txtCounter ? b.txtCounter->gameObject() : nullptr, false);
    b.ShrinkAway();
    b.isFilled = false;
    if (blastLike()) RemoveCounter(b);
    // The clock and the sprite are both noted before ResetBlock, since the choices below depend on
    // what the cell held before it was reset.
    const bool clock = GameController::gameMode == GameMode::TIMED && b.hasClock();
    const eng::SpritePtr s = b.blockImage->sprite();
    b.ResetBlock();
    if (b.isRocketSprite(s)) {
        FireRockets(b);
        b.StartCoroutine(offBoxRocket(b));
    } else if (b.isStarSprite(s)) {
        b.StarMove();
    } else if (b.BombSprite && s == b.BombSprite) {
        // Lowers the flag that DecreaseCounter raises when a bomb reaches 0.
        if (GamePlay* gp = GamePlay::_gameplay) gp->_NomovePauseBlast = false;
    }
    // Tested apart from the sprite chain because a clock is an overlay: a cell can hold a clock
    // and a star or rocket, and then both take effect.
    if (clock) {
        CollectClock(b);
        show(b.txtCounter ? b.txtCounter->gameObject() : nullptr, false);
    }
}

// Ends what FireRockets began: after 0.7 seconds both rockets are hidden and the flag is lowered.
// Once they are hidden, a new firing is traced again.
eng::Routine offBoxRocket(Block& b) {
    co_await eng::Wait(0.7);
    show(b._clearRocketgo, false);
    show(b._clearRocketgo2, false);
    b._checknoRocket = false;
}

}  // namespace rules

void AnimRoc::OnEnable() {
    if (auto* a = object().Get<eng::Animator>()) a->Play("roc");
}

// Places a rocket for the time t since its start, with no state of its own. Positions are relative
// to the owner's cell and run from one cell before the board to one cell past it. With a pitch of
// 100, 8 columns and columnID 2, it goes from -300 to 600, nine pitches in all. A vertical rocket
// goes from positive to negative y in the same way.
void RocketFlight(eng::Object& o, const RocketPath& path, float t) {
    Block* b = path.owner;
    GameBoardGenerator* gb = GameBoardGenerator::_gameboard;
    if (!b || !gb) return;
    const float pitch = static_cast<float>(gb->blockWidth + gb->blockSpace);
    // Held at 1 after the flight time, so the rocket stays at its end point while it fades.
    const float k = std::min(t / kRocketFlight, 1.f);
    float along;
    if (path.vertical) {
        const float start = (static_cast<float>(b->rowID) + 1) * pitch;
        const float end = -(static_cast<float>(gb->TotalRows - b->rowID)) * pitch;
        along = start + (end - start) * k;
        o.setLocalPosition({0, along});
        o.rotation = -90;
    } else {
        const float start = -(static_cast<float>(b->columnID) + 1) * pitch;
        const float end = static_cast<float>(gb->TotalColumns - b->columnID) * pitch;
        along = start + (end - start) * k;
        o.setLocalPosition({along, 0});
        o.rotation = 0;
    }
    // Full until the flight ends, then down to nothing over 0.15 seconds: 0.075 seconds after the
    // end it is at 0.5.
    const float fade = t <= kRocketFlight ? 1.f : std::max(0.f, 1.f - (t - kRocketFlight) / 0.15f);
    if (auto* img = o.Get<eng::Image>()) img->setColor({1, 1, 1, fade});
    // The trail behind the rocket grows to three cells over the cells it took.
    if (eng::Object* trail = o.Find("Trail")) {
        // On 8 columns the whole way is 9 pitches, so the trail reaches its limit of three when k
        // is one third.
        const float travelled = k * (static_cast<float>(path.vertical ? gb->TotalRows : gb->TotalColumns) + 1) * pitch;
        const float len = std::min(travelled, 3.f * pitch);
        trail->setSize({len, trail->size().y});
        trail->rotation = o.rotation;
        // Moved by half its length back towards the start, so that it lies behind the rocket and
        // not across it.
        trail->setLocalPosition(path.vertical ? eng::Vec2{0, len / 2} : eng::Vec2{-len / 2, 0});
        if (auto* img = trail->Get<eng::Image>()) img->setColor({1, 0.82f, 0.45f, fade});
    }
}

// ---------------------------------------------------------------- triggers ----------

namespace {
struct Box {
    eng::Vec2 lo, hi;
    // The comparisons are strict, so boxes that merely share an edge do not overlap: 0 to 10 and
    // 10 to 20 are apart.
    bool overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};
Box boxAt(eng::Vec2 c, eng::Vec2 half) { return {c - half, c + half}; }
// A mirrored object has a negative scale; without the absolute value its low and high corners
// would change places and nothing would overlap. A size of 80 at scale 0.5 and factor 0.5 gives a
// half size of 10.
eng::Vec2 halfSize(const eng::Object& o, float factor) {
    eng::Vec2 s = o.worldScale();
    return {std::fabs(o.size().x * s.x) * factor / 2, std::fabs(o.size().y * s.y) * factor / 2};
}
}  // namespace

// A trigger shown again starts afresh: cells it already covers count as entered, and its first
// sweep does not stretch from the place where it was last hidden.
void CellTrigger::OnEnable() {
    inside_.clear();
    fresh_ = true;
}

void CellTrigger::Update() { Sweep(); }

// Finds the cells this object has newly come to cover and hands each to OnTriggerEnter2D. It may
// be called directly besides the frame update, as ClickBomb does; cells still covered are not
// reported twice.
void CellTrigger::Sweep() {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return;
    const eng::Vec2 now = object().worldPosition();
    const eng::Vec2 half = halfSize(object(), boxFactor);
    Box box = boxAt(now, half);
    // The box is widened to take in the last position too, so a fast mover skips no cell between
    // frames. With a half width of 10, a step from x 0 to 100 tests -10 to 110. The result is one
    // bounding rectangle, so a diagonal step would also take in the corners beside its path.
    if (!fresh_) {
        Box was = boxAt(last_, half);
        box = {{std::min(box.lo.x, was.lo.x), std::min(box.lo.y, was.lo.y)},
               {std::max(box.hi.x, was.hi.x), std::max(box.hi.y, was.hi.y)}};
    }
    fresh_ = false;
    last_ = now;
    std::vector<eng::ObjectId> inside;
    std::vector<eng::Ref<Block>> entered;
    // The cells share a parent: its place and its chain of scales are found once, and each
    // cell's place and scale follow with the sums and products of worldPosition and
    // worldScale, in their order.
    const eng::Object* parent = nullptr;
    eng::Vec2 parentPos{}, parentScale{1, 1};
    std::vector<eng::Vec2> chain;  // the scales from the parent up to the root
    for (Block* b : gp->blockGrid) {
        eng::Object& c = b->object();
        if (c.tag.size() != 5 || std::memcmp(c.tag.data(), "block", 5) != 0) continue;  // tag "block"
        auto* col = b->collider();
        // Worked out again when a cell has another parent than the one before it, so a grid with
        // mixed parents still gives the right places, only more slowly.
        if (c.parent() != parent || !parent) {
            parent = c.parent();
            chain.clear();
            for (const eng::Object* p = parent; p; p = p->parent()) chain.push_back(p->localScale());
            if (parent) {
                parentPos = parent->worldPosition();
                parentScale = parent->worldScale();
            }
        }
        eng::Vec2 scale = c.localScale();
        for (const eng::Vec2& s : chain) scale = scale * s;
        const eng::Vec2 pos = parent ? parentPos + c.localPosition() * parentScale : c.localPosition();
        // A cell without a collider is tested at its full size.
        const float factor = col ? col->sizeFactor : 1.f;
        const eng::Vec2 cellHalf{std::fabs(c.size().x * scale.x) * factor / 2,
                                 std::fabs(c.size().y * scale.y) * factor / 2};
        if (!box.overlaps(boxAt(pos, cellHalf))) continue;
        inside.push_back(c.id());
        // Compared with the cells of the previous sweep: one that stays covered is not entered
        // again, one that was left and is met again is.
        if (std::find(inside_.begin(), inside_.end(), c.id()) == inside_.end()) entered.push_back(b);
    }
    // Replaced before the calls below, so that a sweep started from inside one of them does not
    // report the same cells again.
    inside_ = std::move(inside);
    // A cell acted on may fire rockets or end the blast; the cells are visited after the
    // overlaps are known.
    eng::Ref<CellTrigger> self(this);
    for (Block* b : entered) {
        // Checked before each call, because the call before may have destroyed this trigger; the
        // cell's reference is checked for the same reason.
        if (!self) return;
        if (b) OnTriggerEnter2D(*b);
    }
}

// A barrier takes one hit for each entry, not one for each frame of contact, so a single pass only
// cracks a whole one. Everything else is cleared at once.
void ClearBlock::OnTriggerEnter2D(Block& cell) {
    const eng::SpritePtr s = cell.blockImage ? cell.blockImage->sprite() : nullptr;
    if (s && (s == _itemchan || s == _itemchan1)) rules::SetItemChan(cell);
    else rules::ClearClockRocket(cell);
}

// ---------------------------------------------------------------- clocks ------------

void SaveTime::setEnabled(bool on) {
    // A stopped clock asks for no updates, so idle cells cost nothing per frame.
    enabled_ = on;
    setWantsUpdate(on);
}

// Counts the clock down and takes it off the cell at 0. A clock that runs out sends no token, so
// its time is lost. While _checkTimeOff is set the timer keeps its value and the clock stays
// enabled.
void SaveTime::Update() {
    if (!enabled_ || _checkTimeOff) return;
    Block* b = _block;
    if (!b) return;
    if (timer > 0 && b->blockImage) {
        timer -= scene().deltaTime();
        // When this frame's step uses up the rest, control falls through to the ending below in
        // the same frame. A clock enabled with 0 seconds ends there too.
        if (timer > 0) {
            if (timerTextViewGold) {
                // The fraction is cut off, not rounded: 8.7 seconds left shows as "08".
                int secs = static_cast<int>(timer) % 60;
                char buf[8];
                std::snprintf(buf, sizeof buf, "%02d", secs);
                timerTextViewGold->setText(buf);
            }
            show(b->txtCounterclock ? b->txtCounterclock->gameObject() : nullptr, true);
            return;
        }
    }
    // The clock ran out: the cell stays as the plain square under it.
    setEnabled(false);
    timer = 0;
    if (timerTextViewGold) timerTextViewGold->setText("0");
    removeOverlay(*b);
    show(b->txtCounterclock ? b->txtCounterclock->gameObject() : nullptr, false);
}

namespace rules {

// Takes the clock off the cell and sends its remaining seconds to the countdown as a flying token.
// The seconds are credited when the token arrives or is destroyed, not here.
void CollectClock(Block& b) {
    SaveTime* st = b._saveTime;
    // Read before stopClock sets the timer to 0. Whole seconds only: 6.8 left gives 6, and a
    // missing or overrun clock gives 0.
    const int seconds = st ? static_cast<int>(std::max(0.f, st->timer)) : 0;
    stopClock(b);
    // The clock is gone from the cell whichever clear took it.
    removeOverlay(b);
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return;
    // The token belongs to the play screen: it goes (with its seconds) if the screen goes.
    // Drawn with the board's feedback, under the screen's popups.
    eng::Object* screen = gp->screenEffects       ? gp->screenEffects.get()
                          : gp->object().parent() ? gp->object().parent()
                                                  : gp->gameObject();
    eng::Object* fly =
        eng::res::HasTemplate("Prefabs/TimeFly") ? eng::res::Instantiate("Prefabs/TimeFly", screen) : nullptr;
    // Without a usable template a bare object carries the token, so the seconds are still
    // delivered.
    if (!fly) fly = eng::Scene::current().Create("TimeFly", screen);
    auto* token = fly->Add<TimeToken>();
    token->seconds = seconds;
    token->origin = gp;
    fly->setWorldPosition(b.object().worldPosition());
    fly->setLocalScale(1.f);
    fly->SetAsLastSibling();
    if (eng::Object* target = gp->timeSlider) {
        auto t = AccessOptions::Move(fly, target->worldPosition(), items::kTimeTokenSpeed * eng::kUnitsPerWorld);
        // Makes the number given to Move a speed instead of a duration, so tokens from far cells
        // take longer to arrive.
        t->SetSpeedBased();
        t->SetEase(b.curve);
        // The callback keeps a reference it can test, since the token may be destroyed before the
        // flight completes.
        eng::Ref<TimeToken> tk(token);
        t->OnComplete([tk] {
            if (!tk) return;
            // Delivered before the object is destroyed; the delivery from OnDestroy then finds it
            // done and adds nothing.
            tk->Deliver();
            if (GamePlay::onTimeCollected) GamePlay::onTimeCollected();
            eng::Scene::current().Destroy(tk->gameObject());
        });
    }
    // Ends a token that never arrives, for instance when there is no time slider to fly to; its
    // seconds are then delivered through OnDestroy.
    eng::Scene::current().Destroy(fly, items::kTimeTokenLife);
}

// Freezing is carried out at once, but a request to let the clocks run is ignored while
// _tutClocksHeld is set, so that flag must be lowered before calling this with false.
void SetClocksFrozen(GamePlay& gp, bool frozen) {
    if (!frozen && gp._tutClocksHeld) return;
    for (Block* b : gp.blockGrid)
        if (SaveTime* st = b->_saveTime) st->_checkTimeOff = frozen;
}

}  // namespace rules

void TimeToken::Deliver() {
    // Arrival and destruction both end here, and the seconds must count only once.
    if (delivered_) return;
    delivered_ = true;
    if (!origin) return;  // its game is over: the seconds go with it
    if (GamePlay::onAddCountdownSeconds) GamePlay::onAddCountdownSeconds(seconds);
}

// A token destroyed on its way still pays out, as long as its game is there.
void TimeToken::OnDestroy() { Deliver(); }

namespace rules {

// Handles only the bomb counter and the clock; the cell's picture and filled state are left to the
// caller.
void OnCellCleared(Block& b) {
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST || m == GameMode::CHALLENGE) RemoveCounter(b);
    if (m == GameMode::TIMED && b.hasClock()) CollectClock(b);
}

// Clears a cell without any reward: no token flies, no rocket fires and no star moves, and the
// seconds left on a clock are dropped. The clock is stopped in every mode.
void ClearClock(Block& b) {
    show(b.txtCounterclock ? b.txtCounterclock->gameObject() : nullptr, false);
    show(b.txtCounter ? b.txtCounter->gameObject() : nullptr, false);
    b.ShrinkAway();
    b.isFilled = false;
    if (blastLike()) RemoveCounter(b);
    b.ResetBlock();
    stopClock(b);
    removeOverlay(b);
}

}  // namespace rules

// ---------------------------------------------------------------- schedule ----------

namespace items {

// Tells whether the count m is one at which an item is due. The count is split into stretches at
// 10, 30 and 48, and within a stretch items come at a fixed step, often counted from its start.
bool ItemDue(GameMode mode, int level, int m) {
    auto div = [](int k, int x) { return x % k == 0; };
    // Zero divides by every step and would otherwise always be due.
    if (m <= 0) return false;
    switch (mode) {
        case GameMode::TIMED:
            // Due at 5 and 10, then 14, 18 up to 30, then 33, 36 up to 48, and from there at each
            // even count, starting with 50.
            if (m <= 10) return div(5, m);
            if (m <= 30) return div(4, m - 10);
            if (m <= 48) return div(3, m - 30);
            return div(2, m);
        case GameMode::BLAST:
            // Due at each fifth count up to 30, then at 34, 38, 42 and 46, then at each even count
            // from 50.
            if (m <= 10) return div(5, m);
            if (m <= 30) return div(5, m - 10);
            if (m <= 48) return div(4, m - 30);
            return div(2, m);
        case GameMode::CLASSIC:
            if (level >= 5 && level <= 14) {
                // Due at 8, then 17 and 24, then 36, 42 and 48, then 53, 58 and so on.
                if (m <= 10) return div(8, m);
                if (m <= 30) return div(7, m - 10);
                if (m <= 48) return div(6, m - 30);
                return div(5, m - 48);
            }
            if (level >= 15 && level <= 29) {
                if (m <= 10) return div(6, m);
                if (m <= 30) return div(5, m - 10);
                // Levels 15 to 19 get items at 34, 38, 42 and 46; levels 20 to 29 at 35, 40 and
                // 45.
                if (m <= 48) return level <= 19 ? div(4, m - 30) : div(5, m - 30);
                return div(4, m);
            }
            if (level >= 30 && level <= 49) {
                if (m <= 10) return div(5, m);
                if (m <= 30) return div(4, m - 10);
                if (m <= 48) return div(3, m - 30);
                // In these levels nothing more is due after 48.
                return false;
            }
            if (level >= 50 && level <= 100) {
                if (m <= 10) return div(4, m);
                if (m <= 30) return div(3, m - 10);
                return div(2, m);
            }
            // Levels below 5 and above 100 get no items from this schedule.
            return false;
        default: return false;
    }
}

}  // namespace items

// What the items on cells do: stars fly to the counter, rockets fly across the board and
// clear what they touch (and fire the rockets they meet), clocks count their 9 seconds
// down on the overlay and give what is left to the countdown when cleared, barriers
// crack on their first hit and break on their second for 10 points, bombs show their
// counter with a burning fuse.
#include "game/rules/CellItems.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/rules/ScoreManager.hpp"

namespace {
// Clears in these two modes also call RemoveCounter, so that no bomb state stays on the emptied
// cell.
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
// The timer goes to 0 here, so a caller that wants the remaining seconds must read them first, as
// CollectClock does.
void stopClock(Block& b) {
    if (SaveTime* st = b._saveTime) {
        st->setEnabled(false);
        st->timer = 0;
    }
}
}  // namespace

// ---------------------------------------------------------------- barrier -----------

void Block::SetItemChan() {
    // _itemch counts the hits taken. The old count picks the step: 0 swaps in the cracked sprite,
    // 1 clears the cell and scores, and a higher count changes nothing but the counter.
    int before = _itemch;
    ++_itemch;
    if (before == 0) {
        if (GamePlay::_gameplay) blockImage->setSprite(GamePlay::_gameplay->_itemchan1);
    } else if (before == 1) {
        ClearBlock();
        if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(10, true);
        // The Level-mode bar takes the same 10 points, then the level is checked.
        GamePlay* gp = GamePlay::_gameplay;
        if (gp && !gp->_checkSLDlassic && GamePlay::onScoreBar) GamePlay::onScoreBar(10);
        if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    }
}

// ---------------------------------------------------------------- conversions -------

void Block::ConvertToItemRocket() {
    // plainColour gives 0 for a cell that can't be converted. Otherwise it must give 1 to 6, since
    // the array counts from 0: colour 3 takes rockets[2], which is _itemRocket3. Without a sprite
    // for that colour the cell stays as it was.
    int k = plainColour();
    if (k == 0) return;
    const eng::SpritePtr rockets[6] = {_itemRocket1, _itemRocket2, _itemRocket3, _itemRocket4, _itemRocket5, _itemRocket6};
    if (rockets[k - 1]) blockImage->setSprite(rockets[k - 1]);
}

// Lays a clock over the cell. The clock sprite goes on the overlay and blockImage keeps its own,
// so the square is still there when the clock runs out. The cell counts as filled, with blockID 0,
// and SaveTime starts counting from counterValue.
void Block::ConvertToTIMEE(int counterValue) {
    blockImage->object().SetActive(true);
    if (_imgEndTime) {
        _imgEndTime->object().SetActive(true);
        _imgEndTime->setSprite(_clockSprite);
        _imgEndTime->setColor({1, 1, 1, 1});
    }
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, true);
    show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    eng::Color c = blockImage->color();
    blockImage->setColor({c.r, c.g, c.b, 1});
    isFilled = true;
    blockID = 0;
    if (SaveTime* st = _saveTime) {
        st->timer = static_cast<float>(counterValue);
        st->setEnabled(true);
    }
    // The seconds show from the start, not only from the clock's first frame.
    if (txtCounterclock) {
        char buf[8];
        // Same two-digit form as SaveTime::Update, whole minutes dropped: 9 shows as 09, 75 as 15.
        std::snprintf(buf, sizeof buf, "%02d", counterValue % 60);
        txtCounterclock->setText(buf);
    }
}

void Block::ConvertToBomb(int counterValue) {
    // A tween still running on the image would go on changing it, so it is killed before the scale
    // is put back to 1.
    eng::DOKill(&blockImage->object(), false);
    blockImage->object().setLocalScale(1.f);
    blockImage->setSprite(BombSprite);
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, false);
    show(txtCounter ? txtCounter->gameObject() : nullptr, true);
    if (txtCounter) txtCounter->setColor({1, 1, 1, 1});  // a warning of an earlier bomb ends here
    blockID = 0;
    blockImage->setColor({1, 1, 1, 1});
    isFilled = true;
    isBomb = true;
    show(_parSparkFire, true);
    SetCounter(counterValue);
}

// Sets the label and bombCounter together. DecreaseCounter counts down from this value and
// rewrites the label on each drop, so the two must start equal.
void Block::SetCounter(int counterValue) {
    if (txtCounter) {
        txtCounter->object().SetActive(true);
        txtCounter->setText(std::to_string(counterValue));
    }
    bombCounter = counterValue;
}

void Block::RemoveCounter() {
    if (txtCounter) {
        txtCounter->setText("");
        txtCounter->object().SetActive(false);
    }
    bombCounter = 0;
    isBomb = false;
}

int Block::boardIndex() const {
    int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    // Cells are numbered row by row: with 10 columns, row 2, column 3 is 23. Without a board the
    // column count is 0 and the result is just columnID.
    return rowID * cols + columnID;
}

// ---------------------------------------------------------------- rockets -----------

void Block::FireRockets() {
    // Read before the rockets are shown, so firing again while one is still out adds no second
    // trace line.
    const bool out = (_clearRocketgo && _clearRocketgo->activeSelf()) || (_clearRocketgo2 && _clearRocketgo2->activeSelf());
    if (!out) eng::trace::Event("fx", "Rocket " + std::to_string(boardIndex()));
    show(_clearRocketgo, true);
    show(_clearRocketgo2, true);
    _checknoRocket = true;
    // The cell goes over its neighbours so that its rockets fly above the board.
    object().SetAsLastSibling();
}

// Clears a cell, then sets off its item: a rocket fires, a star flies, a clock sends out its
// seconds. A rocket cell met by a ClearBlock trigger comes through here too, which is how one
// rocket sets off another. A blockID of -1 means an empty cell, which is left alone.
void Block::ClearClockRocket() {
    if (blockID == -1) return;
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, false);
    show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    ShrinkAway();
    isFilled = false;
    if (blastLike()) RemoveCounter();
    // The clock test and the sprite are taken before ResetBlock, because the choices below need
    // the cell as it was before the clear.
    const bool clock = GameController::gameMode == GameMode::TIMED && hasClock();
    const eng::SpritePtr s = blockImage->sprite();
    ResetBlock();
    if (isRocketSprite(s)) {
        FireRockets();
        StartCoroutine(offBoxRocket());
    } else if (isStarSprite(s)) {
        StarMove();
    } else if (BombSprite && s == BombSprite) {
        // Lowers the flag that DecreaseCounter raises when a bomb reaches 0.
        if (GamePlay* gp = GamePlay::_gameplay) gp->_NomovePauseBlast = false;
    }
    if (clock) {
        CollectClock();
        show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    }
}

eng::Routine Block::offBoxRocket() {
    co_await eng::Wait(0.7);
    show(_clearRocketgo, false);
    show(_clearRocketgo2, false);
    _checknoRocket = false;
}

void AnimRoc::OnEnable() {
    if (auto* a = object().Get<eng::Animator>()) a->Play("roc");
}

// Places a rocket purely from the time t since its start, so frame length doesn't alter its path.
// Positions are measured from the owner cell, and the path runs from one cell outside one edge of
// the board to one cell outside the opposite edge.
void RocketFlight(eng::Object& o, const RocketPath& path, float t) {
    Block* b = path.owner;
    GameBoardGenerator* gb = GameBoardGenerator::_gameboard;
    if (!b || !gb) return;
    const float pitch = static_cast<float>(gb->blockWidth + gb->blockSpace);
    const float k = std::min(t / kRocketFlight, 1.f);
    float along;
    if (path.vertical) {
        // With a pitch of 100 and 8 rows, a rocket of row 2 goes from 300 down to -600. That is 9
        // pitches, the row count plus one, whichever row fires.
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
    // k stops at 1, so the rocket waits at its end point while it fades out over 0.15 s; halfway
    // through, at 0.075 s, the alpha is 0.5.
    const float fade = t <= kRocketFlight ? 1.f : std::max(0.f, 1.f - (t - kRocketFlight) / 0.15f);
    if (auto* img = o.Get<eng::Image>()) img->setColor({1, 1, 1, fade});
    // The trail behind the rocket grows to three cells over the cells it took.
    if (eng::Object* trail = o.Find("Trail")) {
        // With a pitch of 100 and 8 columns the whole way is 900: at k = 0.25 the trail is 225
        // long, and from a third of the way on it stays at 300.
        const float travelled = k * (static_cast<float>(path.vertical ? gb->TotalRows : gb->TotalColumns) + 1) * pitch;
        const float len = std::min(travelled, 3.f * pitch);
        trail->setSize({len, trail->size().y});
        trail->rotation = o.rotation;
        trail->setLocalPosition(path.vertical ? eng::Vec2{0, len / 2} : eng::Vec2{-len / 2, 0});
        if (auto* img = trail->Get<eng::Image>()) img->setColor({1, 0.82f, 0.45f, fade});
    }
}

// ---------------------------------------------------------------- triggers ----------

namespace {
struct Box {
    eng::Vec2 lo, hi;
    // The comparisons are strict, so boxes that merely share an edge don't overlap: 0 to 10 and 10
    // to 20 do not touch.
    bool overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};
Box boxAt(eng::Vec2 c, eng::Vec2 half) { return {c - half, c + half}; }
eng::Vec2 halfSize(const eng::Object& o, float factor) {
    eng::Vec2 s = o.worldScale();
    // The absolute value keeps the half size positive under a mirrored (negative) scale. A size of
    // 100 at scale 0.5 with factor 0.8 gives 20.
    return {std::fabs(o.size().x * s.x) * factor / 2, std::fabs(o.size().y * s.y) * factor / 2};
}
}  // namespace

// Each activation starts afresh. Without fresh_ the first sweep would stretch from the place where
// the trigger was last active and hit the cells between; without the clear, cells remembered from
// then would not count as entered.
void CellTrigger::OnEnable() {
    inside_.clear();
    fresh_ = true;
}

void CellTrigger::Update() { Sweep(); }

// Finds the cells touched since the last sweep and calls OnTriggerEnter2D once for each newly
// entered one. ClickBomb calls it directly as well as Update; inside_ keeps the next sweep from
// acting again on cells still covered.
void CellTrigger::Sweep() {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return;
    const eng::Vec2 now = object().worldPosition();
    const eng::Vec2 half = halfSize(object(), boxFactor);
    Box box = boxAt(now, half);
    if (!fresh_) {
        Box was = boxAt(last_, half);
        // The box spans the last and the present position, so a fast mover skips no cell. With a
        // half size of 40 and a move from x = 0 to 250 it covers -40 to 290, and so reaches a cell
        // at 125 that neither position touches.
        box = {{std::min(box.lo.x, was.lo.x), std::min(box.lo.y, was.lo.y)},
               {std::max(box.hi.x, was.hi.x), std::max(box.hi.y, was.hi.y)}};
    }
    fresh_ = false;
    last_ = now;
    std::vector<eng::ObjectId> inside;
    std::vector<eng::Ref<Block>> entered;
    for (Block* b : gp->blockGrid) {
        eng::Object& c = b->object();
        if (c.tag != "block") continue;
        auto* col = c.Get<eng::BoxCollider2D>();
        if (!box.overlaps(boxAt(c.worldPosition(), halfSize(c, col ? col->sizeFactor : 1.f)))) continue;
        inside.push_back(c.id());
        if (std::find(inside_.begin(), inside_.end(), c.id()) == inside_.end()) entered.push_back(b);
    }
    // Stored before the callbacks, as one of them may destroy this trigger. Cells no longer
    // covered drop out, so coming back to one counts as a new entry.
    inside_ = std::move(inside);
    // A cell acted on may fire rockets or end the blast; the cells are visited after the
    // overlaps are known.
    eng::Ref<CellTrigger> self(this);
    // Both references are tested anew on each turn: if the trigger is gone the loop ends, if a
    // cell is gone it is skipped.
    for (Block* b : entered) {
        if (!self) return;
        if (b) OnTriggerEnter2D(*b);
    }
}

void ClearBlock::OnTriggerEnter2D(Block& cell) {
    const eng::SpritePtr s = cell.blockImage ? cell.blockImage->sprite() : nullptr;
    // A barrier takes one hit per entry, so it needs two passes to break; other cells are cleared
    // at once. nobombblock, by contrast, clears a barrier in one blast.
    if (s && (s == _itemchan || s == _itemchan1)) cell.SetItemChan();
    else cell.ClearClockRocket();
}

// ---------------------------------------------------------------- clocks ------------

void SaveTime::setEnabled(bool on) {
    enabled_ = on;
    // A stopped clock asks for no frame updates, so idle cells cost nothing per frame.
    setWantsUpdate(on);
}

void SaveTime::Update() {
    // A frozen clock stays enabled but doesn't count, so it goes on from the same value when
    // SetClocksFrozen lifts the flag.
    if (!enabled_ || _checkTimeOff) return;
    Block* b = _block;
    if (!b) return;
    if (timer > 0 && b->blockImage) {
        timer -= scene().deltaTime();
        if (timer > 0) {
            if (timerTextViewGold) {
                // The fraction is cut off, not rounded: 8.4 shows as 08, and the last second shows
                // as 00 until the timer ends.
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
    // With the overlay's sprite gone hasClock no longer finds it there, while isFilled and blockID
    // are untouched, so the square still occupies its cell.
    removeOverlay(*b);
    show(b->txtCounterclock ? b->txtCounterclock->gameObject() : nullptr, false);
}

bool Block::hasClock() const {
    // Needed because removeOverlay leaves a null sprite: with no clock sprite set, null would
    // equal null and an empty overlay would pass for a clock.
    if (!_clockSprite) return false;
    if (_imgEndTime && _imgEndTime->sprite() == _clockSprite) return true;
    return blockImage && blockImage->sprite() == _clockSprite;
}

void Block::CollectClock() {
    SaveTime* st = _saveTime;
    // Must come before stopClock, which zeroes the timer. Part seconds are dropped: 6.8 left gives
    // 6.
    const int seconds = st ? static_cast<int>(std::max(0.f, st->timer)) : 0;
    stopClock(*this);
    // The clock is gone from the cell whichever clear took it.
    removeOverlay(*this);
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return;
    // The token belongs to the play screen: it goes (with its seconds) if the screen goes.
    eng::Object* screen = gp->object().parent() ? gp->object().parent() : gp->gameObject();
    eng::Object* fly = eng::res::HasTemplate("Prefabs/TimeFly") ? eng::res::Instantiate("Prefabs/TimeFly", screen) : nullptr;
    if (!fly) fly = eng::Scene::current().Create("TimeFly", screen);
    auto* token = fly->Add<TimeToken>();
    token->seconds = seconds;
    token->origin = gp;
    fly->setWorldPosition(object().worldPosition());
    fly->setLocalScale(1.f);
    fly->SetAsLastSibling();
    // Without a target the token stays where it is, and its seconds are delivered when its
    // lifetime ends and OnDestroy runs.
    if (eng::Object* target = gp->timeSlider) {
        // SetSpeedBased makes the third argument a speed rather than a duration, so a clock
        // farther from the slider takes longer to arrive.
        auto t = eng::DOMove(fly, target->worldPosition(), items::kTimeTokenSpeed * eng::kUnitsPerWorld);
        t->SetSpeedBased();
        t->SetEase(curve);
        eng::Ref<TimeToken> tk(token);
        t->OnComplete([tk] {
            if (!tk) return;
            // Delivered on arrival, before the token is destroyed; the second Deliver, from
            // OnDestroy, then finds delivered_ set and adds nothing.
            tk->Deliver();
            if (GamePlay::onTimeCollected) GamePlay::onTimeCollected();
            eng::Scene::current().Destroy(tk->gameObject());
        });
    }
    // An upper limit on the token's life: if the flight doesn't finish, this destroy still hands
    // over the seconds.
    eng::Scene::current().Destroy(fly, items::kTimeTokenLife);
}

// Touches just the freeze flag and not enabled_, so unfreezing doesn't restart clocks that had
// already stopped.
void GamePlay::SetClocksFrozen(bool frozen) {
    for (Block* b : blockGrid)
        if (SaveTime* st = b->_saveTime) st->_checkTimeOff = frozen;
}

void TimeToken::Deliver() {
    if (delivered_) return;
    // Set before the origin test and the hook, so the seconds are paid at most once however the
    // token ends.
    delivered_ = true;
    if (!origin) return;  // its game is over: the seconds go with it
    if (GamePlay::onAddCountdownSeconds) GamePlay::onAddCountdownSeconds(seconds);
}

void TimeToken::OnDestroy() { Deliver(); }

// Clears the cell without any reward: unlike ClearClockRocket it sends out no token for the
// seconds left and fires no rocket. It has no test for an empty cell.
void Block::ClearClock() {
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, false);
    show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    ShrinkAway();
    isFilled = false;
    if (blastLike()) RemoveCounter();
    ResetBlock();
    stopClock(*this);
    removeOverlay(*this);
}

// ---------------------------------------------------------------- schedule ----------

namespace items {

// Tells whether an item falls due at count m. The counts are split into bands ending at 10, 30 and
// 48, each with its own interval; subtracting the band's start makes the interval count from
// there.
bool ItemDue(GameMode mode, int level, int m) {
    auto div = [](int k, int x) { return x % k == 0; };
    // Without this test 0 would be due at once, since 0 % k is 0 for every interval.
    if (m <= 0) return false;
    switch (mode) {
        case GameMode::TIMED:
            // Due at 5 and 10, then 14, 18 up to 30, then 33, 36 up to 48, then at each even count
            // from 50.
            if (m <= 10) return div(5, m);
            if (m <= 30) return div(4, m - 10);
            if (m <= 48) return div(3, m - 30);
            return div(2, m);
        case GameMode::BLAST:
            // Due at 5, 10 and on in fives to 30, then 34, 38, 42 and 46, then at each even count
            // from 50.
            if (m <= 10) return div(5, m);
            if (m <= 30) return div(5, m - 10);
            if (m <= 48) return div(4, m - 30);
            return div(2, m);
        case GameMode::CLASSIC:
            if (level >= 5 && level <= 14) {
                // Due at 8, then 17 and 24, then 36, 42 and 48, then 53, 58 and on in fives.
                if (m <= 10) return div(8, m);
                if (m <= 30) return div(7, m - 10);
                if (m <= 48) return div(6, m - 30);
                return div(5, m - 48);
            }
            if (level >= 15 && level <= 29) {
                if (m <= 10) return div(6, m);
                if (m <= 30) return div(5, m - 10);
                // Levels 15 to 19 get 34, 38, 42 and 46 here, levels 20 to 29 get 35, 40 and 45.
                // The next band needs no subtraction, as 48 is itself a multiple of 4: it goes on
                // with 52, 56.
                if (m <= 48) return level <= 19 ? div(4, m - 30) : div(5, m - 30);
                return div(4, m);
            }
            if (level >= 30 && level <= 49) {
                if (m <= 10) return div(5, m);
                if (m <= 30) return div(4, m - 10);
                if (m <= 48) return div(3, m - 30);
                // For levels 30 to 49 the schedule ends with the item at 48.
                return false;
            }
            if (level >= 50 && level <= 100) {
                if (m <= 10) return div(4, m);
                if (m <= 30) return div(3, m - 10);
                // From 31 on each even count is due, the first being 32; this level range has no
                // separate band at 48.
                return div(2, m);
            }
            // Classic levels below 5 and above 100 get no items from this schedule.
            return false;
        default:
            return false;
    }
}

}  // namespace items

// The small components that the items of a cell are made of: the clock's countdown on
// the cell, the rocket's flight, the triggers that act on the cells a rocket or the bomb
// skill's blast area runs into, and the time token that carries a collected clock's
// seconds to the countdown. Plus the item schedule of the per-drop step.
// Limits: triggers test boxes against the cells of the live board only (the one play
// controller); a trigger sweeps the box from its last frame's place, so a fast rocket
// misses no cell.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/mode/GameMode.hpp"

class GamePlay;

// The clock on a cell: counts its seconds down while enabled and shows them.
class SaveTime : public eng::Component {
public:
    SaveTime() : eng::Component(true) {}
    float timer = 0;
    eng::Ref<eng::Text> timerTextViewGold;
    eng::Ref<Block> _block;
    bool _checkTimeOff = false;  // frozen while the game's countdown is paused
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    void Update() override;

private:
    bool enabled_ = false;
};

// A box that reports every cell it starts to overlap (tag "block"). The box is the
// object's size times `boxFactor`, centred on it.
class CellTrigger : public eng::Component {
public:
    CellTrigger() : eng::Component(true) {}
    float boxFactor = 1.f;
    void OnEnable() override;
    void Update() override;
    // Checks the overlaps now (the first frame of a blast acts at once).
    void Sweep();

protected:
    virtual void OnTriggerEnter2D(Block& cell) = 0;

private:
    std::vector<eng::ObjectId> inside_;
    eng::Vec2 last_{};
    bool fresh_ = true;
};

// The trigger of a rocket object: a barrier takes a hit, any other cell the rocket clear.
class ClearBlock : public CellTrigger {
public:
    eng::SpritePtr _itemchan, _itemchan1;

protected:
    void OnTriggerEnter2D(Block& cell) override;
};

// The trigger of the bomb skill's blast area.
class nobombblock : public CellTrigger {
protected:
    void OnTriggerEnter2D(Block& cell) override;
};

// Plays the animator state "roc" each time its rocket object is shown.
class AnimRoc : public eng::Component {
public:
    void OnEnable() override;
};

// The rocket's flight, the clip of the state "roc": the first rocket of a cell sweeps
// the cell's row from left to right, the second its column from top to bottom, each
// from half a cell outside the board to half a cell past its far side, in kRocketFlight
// seconds, and fades out at the end.
struct RocketPath {
    eng::Ref<Block> owner;
    bool vertical = false;
};
inline constexpr float kRocketFlight = 0.6f;
void RocketFlight(eng::Object& rocket, const RocketPath& path, float t);

// Hides the object it sits on (a close action of the skill's help).
class sdSkill3l : public eng::Component {
public:
    void ClosePoupdksdSkill() { object().SetActive(false); }
};

// The time token: flies from a collected clock to the timer and hands its seconds to
// the countdown when it lands, or when it is cut short 2.5 s after it spawned. It
// belongs to its play screen: when the screen goes first, its seconds go with it.
class TimeToken : public eng::Component {
public:
    int seconds = 0;
    eng::Ref<GamePlay> origin;
    void Deliver();
    void OnDestroy() override;

private:
    bool delivered_ = false;
};

namespace items {
// True when drop number `move` of a play screen places items in `mode` (and, in Level
// mode, at `level`).
bool ItemDue(GameMode mode, int level, int move);
inline constexpr float kTimeTokenSpeed = 4.5f;  // world units a second
inline constexpr float kTimeTokenLife = 2.5f;
}  // namespace items

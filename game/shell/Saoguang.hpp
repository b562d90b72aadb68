// The shine that sweeps across an image: the shine image `guan` moves from
// `Startposition` to `endposition`, jumps back, rests as long as the sweep took and
// sweeps again, without end; with `Alpha` it also fades in over the first half of the
// sweep and out over the second.
// Limits: the scene decides when to start it (dongh) and how long a sweep takes.
// Depends on: engine/tween, engine/components.
#pragma once
#include "engine/components.hpp"
#include "engine/tween.hpp"

class saoguang : public eng::Component {
public:
    eng::Vec2 Startposition{}, endposition{};
    eng::Ref<eng::Object> guan;
    bool Alpha = false;
    eng::TweenPtr myse;  // the running sequence

    void dongh(float time);
    void OnDestroy() override;
};

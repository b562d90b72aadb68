// Removes a short-lived effect object 2 seconds (game time) after its first frame.
// Depends on: engine/scene.
#pragma once
#include "engine/scene.hpp"

class AutoDestroy : public eng::Component {
public:
    static constexpr float kLifetime = 2.0f;
    void Start() override;
};

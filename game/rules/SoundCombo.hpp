// Plays the combo sound each time the object that carries it is shown (the praise
// overlays carry it).
#pragma once
#include "engine/scene.hpp"
#include "game/shell/audio/Sfx.hpp"

class SoundCombo : public eng::Component {
public:
    void OnEnable() override { Sfx::Play("ComboSound"); }
};

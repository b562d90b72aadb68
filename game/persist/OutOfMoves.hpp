// The out-of-moves label: sets its text by mode each time it is shown ("OUT OF MOVES",
// "TIME UP", "BOMB BLAST"); the game-over screen carries it under its title.
// Depends on the play core's spawner, the level table and the profile.
#pragma once
#include "engine/components.hpp"

class OutOfMoves : public eng::Component {
public:
    eng::Ref<eng::Text> _outofmoves;
    void OnEnable() override;
};

// Removes its object 2 seconds after its first frame.
#include "game/shell/AutoDestroy.hpp"

void AutoDestroy::Start() { scene().Destroy(gameObject(), kLifetime); }

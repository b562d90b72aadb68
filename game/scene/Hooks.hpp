// The one place where the game is wired: every hook through which a lower part of the
// game (the play core, the stack, the ad service, the end of a game) reaches a higher
// one is set here, or listed here as waiting for the feature that will set it.
// Depends on: every unit of the game.
#pragma once
#include <string>
#include <vector>

// Sets every hook that has an implementation. Called when the templates are registered,
// before any screen exists.
void WireHooks();

struct HookState {
    std::string name;     // "Class::hook"
    bool set = false;     // has a function now
    std::string waiting;  // the feature that will set it; empty for a hook wired here
};
// Every hook of the game, in the order of the units they belong to.
std::vector<HookState> Hooks();

// The game's sounds, made by the engine's synthesiser from the recipes here: the short
// effects "button", "blockSelect", "blockPlace", "blockNotPlaced", "lineClear1" ..
// "lineClear4", "combo", "star", "rocket", "bomb", "bombTick", "clock", "gameOver",
// "nomoremove", "newRecord", "levelComplete", "beginLevel", "countdown", "popupOpen",
// "popupClose", "reward", "skillUse", "starArrive", "purchase", and the two music loops "musicMenu" and "musicGame".
// Effects peak at -6 dBFS, music at -9 dBFS. Depends on: engine/synth.hpp.
#pragma once

// Registers every effect then every music loop with eng::synth, in the order above.
// The first call registers; later calls do nothing. The audio service's install calls
// it, so do tools that make the sounds without a scene.
void RegisterGameSounds();

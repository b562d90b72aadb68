// The game's sounds, made in code: short effects and two music loops as 16-bit stereo
// PCM at 44100 Hz. Each sound is a small score of voices (sine, triangle, pulse, saw and
// noise oscillators with an ADSR envelope, pitch glide, vibrato, bell partials and a
// sweeping low-pass), mixed, given a little echo where it helps, and normalised: effects
// peak at -6 dBFS, music at -9 dBFS so that effects stand out over it. Effects start and
// end on silence; a music loop is rendered around a circle, so note tails and echoes that
// run past its end continue at its start and the loop joins without a click.
// Limits: fixed set of names (see EffectNames / MusicNames); output is deterministic.
// Depends on: engine/audio.hpp, engine/log.hpp.
#pragma once
#include <string>
#include <vector>

#include "engine/audio.hpp"

namespace eng::synth {

inline constexpr float kEffectPeak = 0.5012f;  // -6 dBFS
inline constexpr float kMusicPeak = 0.3548f;   // -9 dBFS

// "button", "blockSelect", "blockPlace", "blockNotPlaced", "lineClear1" .. "lineClear4",
// "combo", "star", "rocket", "bomb", "bombTick", "clock", "gameOver", "nomoremove",
// "newRecord", "levelComplete", "beginLevel", "countdown", "popupOpen", "popupClose",
// "reward".
const std::vector<std::string>& EffectNames();
// "musicMenu", "musicGame".
const std::vector<std::string>& MusicNames();
bool Has(const std::string& name);

// The sound of that name, made on first use and kept for the life of the process (the
// reference stays valid). An unknown name logs one error and gives an empty sound of
// that name, which every device plays as nothing.
const Sound& Get(const std::string& name);
// Makes every sound now, so that the first play does not pay for it. The music loops
// are made on two short-lived threads alongside the effects.
void Preload();
// Every effect then every music loop, freshly made, as Preload makes them.
std::vector<Sound> GenerateAll();
// Makes a fresh copy, bypassing the cache (for tools and benchmarks).
Sound Generate(const std::string& name);

// Writes a 16-bit stereo PCM WAV file; false when the file cannot be written.
bool WriteWav(const Sound& s, const std::string& path);

}  // namespace eng::synth

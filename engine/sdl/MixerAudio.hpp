// The sound device of the desktop build: SDL audio, 44100 Hz, 16-bit stereo. Effects play
// on a pool of voices, the music on one voice kept for it; the sum goes through a soft
// limiter and never clips.
// Limits: one open device per process; main thread only.
// Depends on: engine/audio.hpp (the implementation on SDL2).
#pragma once
#include <memory>

#include "engine/audio.hpp"

namespace eng::sdl {

// Opens the default sound device. When it cannot be opened (no sound card, no audio
// driver, a device already open) one log line says why and a SilentAudio comes back, so
// the game runs on without sound.
std::unique_ptr<AudioDevice> OpenMixerAudio();

}  // namespace eng::sdl

// Sounds made in code: short effects and music loops as 16-bit stereo PCM at 44100 Hz.
// A sound is a Score, a small list of Voices placed in time (sine, triangle, pulse, saw
// and noise oscillators with an ADSR envelope, pitch glide, vibrato, bell partials and a
// sweeping low-pass), mixed, given a little echo where it helps, and normalised to the
// score's peak. Effects start and end on silence; a music loop is rendered around a
// circle, so note tails and echoes that run past its end continue at its start and the
// loop joins without a click.
// The game registers its sounds by name (a recipe that writes the score) before the
// first one is asked for; the synthesiser makes each on first use and keeps it. With a
// cache folder set, a sound made once is written there and later starts read it back
// instead of making it again (engine/soundcache.hpp), keyed by its score and the render
// version below.
// Limits: mono-source voices (a detuned voice spreads its two oscillators left and
// right); one echo per score; output is deterministic.
// Depends on: engine/audio.hpp, engine/soundcache.hpp, engine/log.hpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio.hpp"

namespace eng::synth {

inline constexpr float kEffectPeak = 0.5012f;  // -6 dBFS
inline constexpr float kMusicPeak = 0.3548f;   // -9 dBFS, so that effects stand out over music

// The version of the rendering code, part of every cached sound's key. Bump it by hand
// with any change to synth.cpp that alters the samples a score renders to, so that the
// sounds kept on players' disks are made again (ContentHash pins a test score's samples
// to this number and fails until both are updated).
inline constexpr std::uint32_t kRenderVersion = 1;

// ---------------------------------------------------------------- scores ------------

enum class Wave { Sine, Triangle, Pulse, Saw, Noise };

struct Partial {
    float ratio, amp;
};

struct Voice {
    Wave wave = Wave::Sine;
    float width = 0.5f;
    double start = 0;                                // seconds into the sound
    double gate = 0.1;                               // seconds held before the release begins
    double f0 = 440;                                 // Hz
    double f1 = 0;                                   // glide target (0: none)
    double glide = 0;                                // seconds from f0 to f1
    float a = 0.003f, d = 0.1f, s = 0.f, r = 0.05f;  // ADSR; decay and release are exponential
    float gain = 0.5f;
    float pan = 0;                    // -1 left .. 1 right
    float detuneCents = 0;            // > 0: two oscillators, the flat one left, the sharp one right
    double lp0 = 0, lp1 = 0;          // low-pass cutoff at the start and at the end (0: none)
    double hp = 0;                    // high-pass cutoff (0: none)
    float vibRate = 0, vibDepth = 0;  // Hz, semitones
    std::vector<Partial> partials;    // extra sines over the fundamental (bells)
    float partialDecay = 0;           // per second at ratio 1; higher partials fade faster
    float send = 0;                   // share sent to the echo
    std::uint32_t seed = 1;
    // A field added here must go into KeyOf (synth.cpp), or a changed recipe would be
    // read back from the cache as it was.

    double length() const { return gate + r; }
};

struct Score {
    std::vector<Voice> voices;
    double loopSeconds = 0;  // > 0: a music loop of exactly this length
    double echoSeconds = 0;  // echo delay (0: none)
    float echoFeedback = 0.3f, echoWet = 0.3f;
    float peak = kEffectPeak;

    Voice& add(Voice v) { return voices.emplace_back(std::move(v)); }
};

// The frequency of a MIDI note number (69: A4 at 440 Hz).
double midi(double m);
// A voice of wave `w` starting at `start`, held `gate` seconds, at `hz`.
Voice tone(Wave w, double start, double gate, double hz, float gain);
// A noise voice through a low-pass sweeping from lp0 to lp1 (0: none), on its own seed.
Voice noise(double start, double gate, float gain, double lp0, double lp1, std::uint32_t seed);

// Renders a score into a sound of that name.
Sound Bounce(const std::string& name, const Score& score);
// The key of the samples a score renders to: every field of the score and its voices,
// the render version and the sample format.
std::uint64_t KeyOf(const Score& score);

// ---------------------------------------------------------------- the catalogue -----

using Recipe = std::function<Score()>;
enum class Kind { Effect, Music };

// Adds a named sound (a name given again takes the new recipe and keeps its place).
// Register every sound at start, before the first Get, Preload or Generate.
void Register(const std::string& name, Kind kind, Recipe recipe);
// The registered names of each kind, in the order they were registered.
const std::vector<std::string>& EffectNames();
const std::vector<std::string>& MusicNames();
bool Has(const std::string& name);

// The sound of that name, made on first use and kept for the life of the process (the
// reference stays valid). An unknown name logs one error and gives an empty sound of
// that name, which every device plays as nothing.
const Sound& Get(const std::string& name);
// Makes every sound now, so that the first play does not pay for it. The music loops
// are made on short-lived threads of their own alongside the effects.
void Preload();
// Every effect then every music loop, freshly made, as Preload makes them.
std::vector<Sound> GenerateAll();
// Makes a fresh copy, bypassing the cache (for tools and benchmarks); an unknown name
// gives an empty sound.
Sound Generate(const std::string& name);

// ---------------------------------------------------------------- the disk cache ----

// The folder where made sounds are kept between runs, one file per sound
// ("NAME.pcm"); empty (the default) keeps none. Set it before the first sound is made.
// The folder is made when the first sound is written. A file that is missing or damaged
// is made again and written over; a folder that cannot be written costs one log line a
// run, and the sounds play from memory as without a cache.
void SetCacheFolder(const std::string& dir);
std::string CacheFolder();

enum class Source { Made, Loaded };
// The samples of a registered sound: read from the cache folder when it holds them under
// the sound's key, otherwise made (and written there). Bypasses the in-memory sounds of
// Get; an unknown name gives an empty sound.
Sound MakeOrLoad(const std::string& name, Source* how = nullptr);

// How many sounds this process made and how many it read from the cache (--stats).
struct CacheCounts {
    int made = 0, loaded = 0;
};
CacheCounts Counts();

// Writes a 16-bit stereo PCM WAV file; false when the file cannot be written.
bool WriteWav(const Sound& s, const std::string& path);

}  // namespace eng::synth

// Sound synthesis. A Score is rendered into a float stereo mix, optionally sent through a
// ping-pong echo, then normalised and converted to 16-bit PCM. Oscillators use phase
// accumulators, a sine table and polyBLEP edges for pulse and saw, so bright tones stay
// free of harsh aliasing; envelopes and filter sweeps advance by per-sample multipliers,
// which keeps a whole set of sounds quick to make. The registered recipes, the sounds
// made this run and the disk cache of sounds made by earlier runs sit at the end.
// Limits: mono-source voices (a detuned voice spreads its two oscillators left and right);
// one echo per score. Depends on: engine/synth.hpp, engine/soundcache.hpp, engine/log.hpp,
// engine/tasks.hpp.
#include "engine/synth.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "engine/log.hpp"
#include "engine/soundcache.hpp"
#include "engine/tasks.hpp"

namespace eng::synth {

namespace {

constexpr double kSr = Sound::kSampleRate;
constexpr double kInvSr = 1.0 / kSr;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- oscillators -------

struct SineTable {
    static constexpr int kSize = 4096;
    std::array<float, kSize + 1> v{};
    SineTable() {
        for (int i = 0; i <= kSize; ++i) v[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / kSize));
    }
    // phase in [0, 1)
    float operator()(double phase) const {
        double x = phase * kSize;
        int i = static_cast<int>(x);
        float f = static_cast<float>(x - i);
        return v[static_cast<size_t>(i)] + (v[static_cast<size_t>(i) + 1] - v[static_cast<size_t>(i)]) * f;
    }
};
const SineTable kSine;

// Smooths the jump of a pulse or saw edge over one sample (t: phase, dt: phase step).
inline float polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.f;
}

// Phase steps are below one cycle, so one subtraction wraps (std::floor is a libm call
// on baseline x86-64 and showed up as the main cost).
inline double wrap01(double p) { return p >= 1.0 ? p - 1.0 : p; }

struct Osc {
    Wave wave = Wave::Sine;
    float width = 0.5f;  // pulse width
    double phase = 0;
    std::uint32_t noise = 0x9E3779B9u;

    // dt: phase step of this sample (frequency / sample rate)
    float next(double dt) {
        double p = phase;
        phase = wrap01(phase + dt);
        switch (wave) {
            case Wave::Sine: return kSine(p);
            case Wave::Triangle: return static_cast<float>(1.0 - 4.0 * std::abs(p - 0.5));
            case Wave::Pulse: {
                float v = p < width ? 1.f : -1.f;
                v += polyBlep(p, dt);
                v -= polyBlep(wrap01(p + 1.0 - width), dt);
                return v;
            }
            case Wave::Saw: return static_cast<float>(2.0 * p - 1.0) - polyBlep(p, dt);
            case Wave::Noise: {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                return static_cast<float>(noise) * (2.f / 4294967295.f) - 1.f;
            }
        }
        return 0.f;
    }
};

// One-pole low-pass, coefficient from the cutoff in Hz (a cheap stand-in for 1 - e^-w).
struct OnePole {
    float y = 0;
    static float coef(double hz) {
        double w = 2 * kPi * hz / kSr;
        return static_cast<float>(w / (1 + w));
    }
    // y = (1-k) y + k x, written so that only one multiply and one add sit on the
    // sample-to-sample chain.
    float run(float x, float k, float keep) { return y = keep * y + k * x; }
};

// ---------------------------------------------------------------- rendering ---------

struct Mix {
    std::vector<float> l, r, sl, sr;  // dry and echo send
    bool loop = false;
    explicit Mix(size_t n, bool looped) : l(n), r(n), sl(n), sr(n), loop(looped) {}
    size_t size() const { return l.size(); }
};

// Renders one voice into the mix in blocks: oscillators, then envelope, then filters,
// then the sum into the mix, so that each short loop keeps its state in registers.
void render(Mix& mix, const Voice& v) {
    const size_t n = mix.size();
    if (n == 0) return;
    const size_t start = static_cast<size_t>(std::llround(v.start * kSr));
    const size_t total = static_cast<size_t>(std::llround(v.length() * kSr));
    const size_t gateN = static_cast<size_t>(std::llround(v.gate * kSr));
    const size_t attackN = std::max<size_t>(1, static_cast<size_t>(std::llround(std::max(v.a, 0.001f) * kSr)));
    const size_t releaseN = std::max<size_t>(1, static_cast<size_t>(std::llround(std::max(v.r, 0.002f) * kSr)));

    const bool stereoOsc = v.detuneCents > 0;
    Osc oscL{v.wave, v.width, 0, v.seed * 2654435761u + 1};
    Osc oscR{v.wave, v.width, stereoOsc ? 0.25 : 0, v.seed * 2246822519u + 7};
    const double detune = stereoOsc ? std::pow(2.0, v.detuneCents / 1200.0) : 1.0;
    const double invDetune = 1.0 / detune;
    const float attackInc = 1.f / static_cast<float>(attackN);
    const float releaseInc = 1.f / static_cast<float>(releaseN);

    double freq = v.f0;
    const size_t glideN = static_cast<size_t>(std::llround(v.glide * kSr));
    const double glideMul = (v.f1 > 0 && glideN > 0) ? std::pow(v.f1 / v.f0, 1.0 / glideN) : 1.0;

    const float decMul = static_cast<float>(std::exp(-5.0 / (std::max(v.d, 0.001f) * kSr)));
    const float relMul = static_cast<float>(std::exp(-4.0 / (releaseN)));
    float dec = 1, rel = 1, held = 0;

    const bool lp = v.lp0 > 0;
    constexpr size_t kBlock = 128;  // a sweeping cutoff moves once a block
    double cutoff = v.lp0;
    const bool sweep = lp && v.lp1 > 0 && v.lp1 != v.lp0 && total > 0;
    const double cutMul = sweep ? std::pow(v.lp1 / v.lp0, static_cast<double>(kBlock) / total) : 1.0;
    OnePole lpL1, lpL2, lpR1, lpR2, hpL, hpR;
    const float hpK = v.hp > 0 ? OnePole::coef(v.hp) : 0.f;

    const double vibRatio = std::pow(2.0, v.vibDepth / 12.0) - 1.0;
    double vibPhase = 0;

    std::vector<double> pPhase(v.partials.size(), 0.0);
    std::vector<float> pLevel(v.partials.size(), 1.f), pMul(v.partials.size(), 1.f);
    for (size_t j = 0; j < v.partials.size(); ++j) {
        pLevel[j] = v.partials[j].amp;
        pMul[j] = static_cast<float>(std::exp(-v.partialDecay * v.partials[j].ratio / kSr));
    }

    const double th = (v.pan + 1.0) * kPi / 4.0;
    const float gl = static_cast<float>(std::cos(th) * std::sqrt(2.0)) * v.gain;
    const float gr = static_cast<float>(std::sin(th) * std::sqrt(2.0)) * v.gain;

    float bl[kBlock], br[kBlock], be[kBlock];
    double steps[kBlock];
    for (size_t k0 = 0; k0 < total; k0 += kBlock) {
        const size_t m = std::min(kBlock, total - k0);
        if (!mix.loop && start + k0 >= n) break;

        // pitch
        for (size_t i = 0; i < m; ++i) {
            const size_t k = k0 + i;
            double f = freq;
            if (k < glideN) freq *= glideMul;
            if (v.vibDepth > 0) {
                double fadeIn = std::min(1.0, k * (1.0 / (0.15 * kSr)));
                f *= 1.0 + vibRatio * fadeIn * kSine(vibPhase);
                vibPhase = wrap01(vibPhase + v.vibRate * kInvSr);
            }
            steps[i] = f * kInvSr;
        }
        // oscillators
        for (size_t i = 0; i < m; ++i) bl[i] = oscL.next(steps[i] * invDetune);
        if (stereoOsc)
            for (size_t i = 0; i < m; ++i) br[i] = oscR.next(steps[i] * detune);
        for (size_t j = 0; j < pPhase.size(); ++j) {
            double ph = pPhase[j];
            float lvl = pLevel[j];
            const float mul = pMul[j];
            const double ratio = v.partials[j].ratio;
            for (size_t i = 0; i < m; ++i) {
                float add = lvl * kSine(ph);
                bl[i] += add;
                if (stereoOsc) br[i] += add;
                ph = wrap01(ph + steps[i] * ratio);
                lvl *= mul;
            }
            pPhase[j] = ph;
            pLevel[j] = lvl;
        }
        // filters
        if (lp) {
            const float kc = OnePole::coef(std::min(cutoff, kSr * 0.45));
            const float keep = 1.f - kc;
            cutoff *= cutMul;
            if (stereoOsc) {
                for (size_t i = 0; i < m; ++i) {
                    bl[i] = lpL2.run(lpL1.run(bl[i], kc, keep), kc, keep);
                    br[i] = lpR2.run(lpR1.run(br[i], kc, keep), kc, keep);
                }
            } else {
                for (size_t i = 0; i < m; ++i) bl[i] = lpL2.run(lpL1.run(bl[i], kc, keep), kc, keep);
            }
        }
        if (hpK > 0) {
            const float keep = 1.f - hpK;
            for (size_t i = 0; i < m; ++i) bl[i] -= hpL.run(bl[i], hpK, keep);
            if (stereoOsc)
                for (size_t i = 0; i < m; ++i) br[i] -= hpR.run(br[i], hpK, keep);
        }
        // envelope
        for (size_t i = 0; i < m; ++i) {
            const size_t k = k0 + i;
            float env;
            if (k < gateN) {
                float att = k < attackN ? static_cast<float>(k) * attackInc : 1.f;
                env = att * (v.s + (1 - v.s) * dec);
                if (k >= attackN) dec *= decMul;
                held = env;
            } else {
                const size_t rk = k - gateN;
                env = rk >= releaseN ? 0.f : held * rel * (1.f - static_cast<float>(rk) * releaseInc);
                rel *= relMul;
            }
            be[i] = env;
        }
        // into the mix, wrapping around the loop
        const float* srcR = stereoOsc ? br : bl;
        size_t i = 0;
        while (i < m) {
            size_t idx = start + k0 + i;
            if (idx >= n) {
                if (!mix.loop) break;
                idx %= n;
            }
            const size_t run = std::min(m - i, n - idx);
            float* L = mix.l.data() + idx;
            float* R = mix.r.data() + idx;
            for (size_t q = 0; q < run; ++q) {
                L[q] += bl[i + q] * be[i + q] * gl;
                R[q] += srcR[i + q] * be[i + q] * gr;
            }
            if (v.send > 0) {
                float* SL = mix.sl.data() + idx;
                float* SR = mix.sr.data() + idx;
                for (size_t q = 0; q < run; ++q) {
                    SL[q] += bl[i + q] * be[i + q] * gl * v.send;
                    SR[q] += srcR[i + q] * be[i + q] * gr * v.send;
                }
            }
            i += run;
        }
    }
}

// Ping-pong echo of the send bus into the mix. A loop is processed for two turns of the
// circle so that the echoes of its end arrive at its start.
void echo(Mix& mix, double seconds, float fb, float wet) {
    const size_t n = mix.size();
    const size_t dN = static_cast<size_t>(std::llround(seconds * kSr));
    if (dN == 0 || dN >= n) return;
    // Each echo sample is the send dN samples before it plus the other side's echo there,
    // times the feedback; a loop takes two turns, the first reaching the start from its
    // end. Only the last dN echoes are needed to go on, so they are kept in rings (slot
    // i % dN), not in two more buffers of the whole length, and each echo of the last
    // turn is added to the mix as it is made. (A first turn of a loop leaves its last dN
    // echoes for the head of the second; before it, an echo not made yet is 0.)
    std::vector<float> el(dN, 0.f), er(dN, 0.f), headL, headR;
    const int turns = mix.loop ? 2 : 1;
    for (int t = 0; t < turns; ++t) {
        const bool last = t == turns - 1;
        for (size_t i = 0; i < n; ++i) {
            float dl = 0.f, dr = 0.f;
            if (i >= dN) {
                const size_t j = i - dN;
                dl = mix.sl[j] + fb * er[j % dN];
                dr = mix.sr[j] + fb * el[j % dN];
            } else if (mix.loop) {
                const size_t j = i + n - dN;
                const float pr = t == 0 ? 0.f : headR[j % dN], pl = t == 0 ? 0.f : headL[j % dN];
                dl = mix.sl[j] + fb * pr;
                dr = mix.sr[j] + fb * pl;
            }
            el[i % dN] = dl;
            er[i % dN] = dr;
            if (last) {
                mix.l[i] += wet * dl;
                mix.r[i] += wet * dr;
            }
        }
        if (!last) {
            headL = el;
            headR = er;
        }
    }
}

}  // namespace

namespace {
std::vector<std::int16_t> bounce(const Score& sc) {
    double len = sc.loopSeconds;
    const bool loop = len > 0;
    if (!loop) {
        for (const auto& v : sc.voices) len = std::max(len, v.start + v.length());
        if (sc.echoSeconds > 0) len += sc.echoSeconds * 4;  // room for the echoes to die away
        len += 0.01;
    }
    Mix mix(static_cast<size_t>(std::llround(len * kSr)), loop);
    for (const auto& v : sc.voices) render(mix, v);
    if (sc.echoSeconds > 0) echo(mix, sc.echoSeconds, sc.echoFeedback, sc.echoWet);
    // The sends are spent: their memory goes before the samples are made.
    std::vector<float>().swap(mix.sl);
    std::vector<float>().swap(mix.sr);

    const size_t n = mix.size();
    if (!loop) {
        // A short fade at the end so that a cut echo tail never clicks.
        const size_t fade = std::min<size_t>(n, static_cast<size_t>(0.008 * kSr));
        for (size_t i = 0; i < fade; ++i) {
            float g = static_cast<float>(i) / fade;
            mix.l[n - 1 - i] *= g;
            mix.r[n - 1 - i] *= g;
        }
    }
    float peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max({peak, std::abs(mix.l[i]), std::abs(mix.r[i])});
    const float scale = peak > 0 ? sc.peak / peak * 32767.f : 0.f;
    auto toPcm = [scale](float x) {
        float y = std::clamp(x * scale, -32767.f, 32767.f);
        return static_cast<std::int16_t>(y < 0 ? y - 0.5f : y + 0.5f);  // round half away from zero
    };
    std::vector<std::int16_t> pcm(n * 2);
    for (size_t i = 0; i < n; ++i) {
        pcm[2 * i] = toPcm(mix.l[i]);
        pcm[2 * i + 1] = toPcm(mix.r[i]);
    }
    return pcm;
}
}  // namespace

Sound Bounce(const std::string& name, const Score& sc) { return Sound(name, bounce(sc)); }

// Every field is hashed on its own (no padding bytes). The sizes below catch a field
// added to Voice or Score without being added here (sizes of 64-bit builds; a 32-bit
// build, as the browser's, has other sizes and is checked by the 64-bit ones).
static_assert(sizeof(void*) != 8 || (sizeof(Voice) == 152 && sizeof(Partial) == 8 && sizeof(Score) == 56),
              "a field was added to Voice or Score: hash it in KeyOf, then update these sizes");
std::uint64_t KeyOf(const Score& sc) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto bytes = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    auto put = [&bytes](auto v) { bytes(&v, sizeof v); };
    put(kRenderVersion);
    put(static_cast<std::uint32_t>(Sound::kSampleRate));
    put(static_cast<std::uint32_t>(Sound::kChannels));
    put(static_cast<std::uint64_t>(sc.voices.size()));
    for (const Voice& v : sc.voices) {
        put(static_cast<int>(v.wave));
        put(v.width);
        put(v.start);
        put(v.gate);
        put(v.f0);
        put(v.f1);
        put(v.glide);
        put(v.a);
        put(v.d);
        put(v.s);
        put(v.r);
        put(v.gain);
        put(v.pan);
        put(v.detuneCents);
        put(v.lp0);
        put(v.lp1);
        put(v.hp);
        put(v.vibRate);
        put(v.vibDepth);
        put(static_cast<std::uint64_t>(v.partials.size()));
        for (const Partial& p : v.partials) {
            put(p.ratio);
            put(p.amp);
        }
        put(v.partialDecay);
        put(v.send);
        put(v.seed);
    }
    put(sc.loopSeconds);
    put(sc.echoSeconds);
    put(sc.echoFeedback);
    put(sc.echoWet);
    put(sc.peak);
    return h;
}

// ---------------------------------------------------------------- building blocks ---

double midi(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

Voice tone(Wave w, double start, double gate, double hz, float gain) {
    Voice v;
    v.wave = w;
    v.start = start;
    v.gate = gate;
    v.f0 = hz;
    v.gain = gain;
    return v;
}

Voice noise(double start, double gate, float gain, double lp0, double lp1, std::uint32_t seed) {
    Voice v = tone(Wave::Noise, start, gate, 100, gain);
    v.lp0 = lp0;
    v.lp1 = lp1;
    v.seed = seed;
    return v;
}

// ---------------------------------------------------------------- the catalogue -----

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Recipe> recipes;
    std::vector<std::string> effects, music;
};
Registry& registry() {
    static Registry r;
    return r;
}

std::mutex g_cacheMutex;
std::map<std::string, Sound>& cache() {
    static std::map<std::string, Sound> c;
    return c;
}

}  // namespace

void Register(const std::string& name, Kind kind, Recipe recipe) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.recipes.count(name) == 0) (kind == Kind::Music ? r.music : r.effects).push_back(name);
    r.recipes[name] = std::move(recipe);
}

const std::vector<std::string>& EffectNames() { return registry().effects; }
const std::vector<std::string>& MusicNames() { return registry().music; }
bool Has(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.recipes.count(name) > 0;
}

namespace {
// The recipe of a registered name (empty when there is none).
Recipe recipeOf(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.recipes.find(name);
    return it == r.recipes.end() ? Recipe{} : it->second;
}

std::mutex g_folderMutex;
std::string g_folder;
std::atomic<int> g_made{0}, g_loaded{0};
std::atomic<bool> g_writeFailed{false};

std::string folder() {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return g_folder;
}

// Names that make a plain file name in the folder; any other sound is only made.
bool cacheable(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// The samples of a known recipe: from the cache when it holds them, else made and kept
// there for the next start.
std::vector<std::int16_t> makeOrLoad(const std::string& name, const Recipe& recipe, Source* how) {
    const Score score = recipe();
    const std::string dir = folder();
    if (dir.empty() || !cacheable(name)) {
        ++g_made;
        if (how) *how = Source::Made;
        return bounce(score);
    }
    const std::uint64_t key = KeyOf(score);
    const std::string path = dir + "/" + name + ".pcm";
    std::vector<std::int16_t> pcm;
    const soundcache::Fault fault = soundcache::ReadFile(path, key, pcm);
    if (fault == soundcache::Fault::None) {
        ++g_loaded;
        if (how) *how = Source::Loaded;
        return pcm;
    }
    // A sound whose recipe changed is simply made anew, and a file that cannot be read
    // is written over (or the write fails, which is told once); damage is worth a line.
    if (fault != soundcache::Fault::Missing && fault != soundcache::Fault::WrongKey &&
        fault != soundcache::Fault::Unreadable)
        log::Error("sound cache: " + path + " is " + soundcache::Describe(fault) + "; making the sound again");
    pcm = bounce(score);
    ++g_made;
    if (how) *how = Source::Made;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (ec) error = "cannot make the folder " + dir + ": " + ec.message();
    if ((ec || !soundcache::WriteFile(path, key, pcm, error)) && !g_writeFailed.exchange(true))
        log::Error("sound cache: " + error + "; the sounds play from memory and are made again next start");
    return pcm;
}
}  // namespace

Sound Generate(const std::string& name) {
    Recipe recipe = recipeOf(name);
    if (!recipe) return Sound{name, {}};
    return Bounce(name, recipe());
}

void SetCacheFolder(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folder = dir;
    while (g_folder.size() > 1 && g_folder.back() == '/') g_folder.pop_back();
    g_writeFailed = false;
}
std::string CacheFolder() {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return g_folder;
}

Sound MakeOrLoad(const std::string& name, Source* how) {
    Recipe recipe = recipeOf(name);
    if (how) *how = Source::Made;
    if (!recipe) return Sound{name, {}};
    return Sound(name, makeOrLoad(name, recipe, how));
}

CacheCounts Counts() { return CacheCounts{g_made.load(), g_loaded.load()}; }

namespace {
// The cached sound of a known name: made the first time its samples are asked for.
const Sound& cachedLocked(const std::string& name) {
    auto& c = cache();
    auto it = c.find(name);
    if (it != c.end()) return it->second;
    if (!Has(name)) {
        log::Error("synth: there is no sound named '" + name + "'; playing nothing");
        Sound none;
        none.name = name;
        return c.emplace(name, std::move(none)).first->second;
    }
    return c.emplace(name, Sound::Deferred(name, [name] { return makeOrLoad(name, recipeOf(name), nullptr); }))
        .first->second;
}
}  // namespace

const Sound& Get(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    return cachedLocked(name);
}

std::vector<Sound> GenerateAll() {
    // The two loops are most of the work: each gets a thread while the effects are made
    // here.
    std::vector<std::future<Sound>> music;
    for (const auto& n : MusicNames()) music.push_back(tasks::Start([n] { return Generate(n); }));
    std::vector<Sound> all;
    for (const auto& n : EffectNames()) all.push_back(Generate(n));
    for (auto& f : music) all.push_back(f.get());
    return all;
}

void Preload() {
    std::vector<Sound> effects, music;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        for (const auto& n : EffectNames()) effects.push_back(cachedLocked(n));
        for (const auto& n : MusicNames()) music.push_back(cachedLocked(n));
    }
    // Copies share the samples: making them here makes them for the cache.
    std::vector<std::future<void>> loops;
    for (const Sound& m : music) loops.push_back(tasks::Start([m] { (void)m.samples(); }));
    for (const Sound& e : effects) (void)e.samples();
    for (auto& f : loops) f.get();
}

bool WriteWav(const Sound& s, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const auto& pcm = s.samples();
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        f.put(static_cast<char>(v & 0xFF));
        f.put(static_cast<char>(v >> 8));
    };
    f.write("RIFF", 4);
    u32(36 + dataBytes);
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    u32(16);
    u16(1);  // PCM
    u16(Sound::kChannels);
    u32(Sound::kSampleRate);
    u32(Sound::kSampleRate * Sound::kChannels * 2);
    u16(Sound::kChannels * 2);
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    for (std::int16_t v : pcm) u16(static_cast<std::uint16_t>(v));
    return static_cast<bool>(f);
}

}  // namespace eng::synth

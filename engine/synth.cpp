// Sound synthesis for the game's effects and music. A sound is a Score: a list of Voices
// placed in time, rendered into a float stereo mix, optionally sent through a ping-pong
// echo, then normalised and converted to 16-bit PCM. Oscillators use phase accumulators,
// a sine table and polyBLEP edges for pulse and saw, so bright tones stay free of harsh
// aliasing; envelopes and filter sweeps advance by per-sample multipliers, which keeps the
// whole set quick to make.
// Limits: mono-source voices (a detuned voice spreads its two oscillators left and right);
// one echo per score. Depends on: engine/synth.hpp, engine/log.hpp, std::thread.
#include "engine/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "engine/log.hpp"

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

enum class Wave { Sine, Triangle, Pulse, Saw, Noise };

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

// ---------------------------------------------------------------- voices and scores -

struct Partial {
    float ratio, amp;
};

struct Voice {
    Wave wave = Wave::Sine;
    float width = 0.5f;
    double start = 0;       // seconds into the sound
    double gate = 0.1;      // seconds held before the release begins
    double f0 = 440;        // Hz
    double f1 = 0;          // glide target (0: none)
    double glide = 0;       // seconds from f0 to f1
    float a = 0.003f, d = 0.1f, s = 0.f, r = 0.05f;  // ADSR; decay and release are exponential
    float gain = 0.5f;
    float pan = 0;          // -1 left .. 1 right
    float detuneCents = 0;  // > 0: two oscillators, the flat one left, the sharp one right
    double lp0 = 0, lp1 = 0;  // low-pass cutoff at the start and at the end (0: none)
    double hp = 0;          // high-pass cutoff (0: none)
    float vibRate = 0, vibDepth = 0;  // Hz, semitones
    std::vector<Partial> partials;    // extra sines over the fundamental (bells)
    float partialDecay = 0;           // per second at ratio 1; higher partials fade faster
    float send = 0;         // share sent to the echo
    std::uint32_t seed = 1;

    double length() const { return gate + r; }
};

inline double midi(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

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

struct Score {
    std::vector<Voice> voices;
    double loopSeconds = 0;  // > 0: a music loop of exactly this length
    double echoSeconds = 0;  // echo delay (0: none)
    float echoFeedback = 0.3f, echoWet = 0.3f;
    float peak = kEffectPeak;

    Voice& add(Voice v) { return voices.emplace_back(std::move(v)); }
};

// Ping-pong echo of the send bus into the mix. A loop is processed for two turns of the
// circle so that the echoes of its end arrive at its start.
void echo(Mix& mix, double seconds, float fb, float wet) {
    const size_t n = mix.size();
    const size_t dN = static_cast<size_t>(std::llround(seconds * kSr));
    if (dN == 0 || dN >= n) return;
    std::vector<float> dl(n, 0.f), dr(n, 0.f);
    const int turns = mix.loop ? 2 : 1;
    for (int t = 0; t < turns; ++t) {
        for (size_t i = 0; i < n; ++i) {
            size_t j;
            if (i >= dN) j = i - dN;
            else if (mix.loop) j = i + n - dN;
            else continue;
            dl[i] = mix.sl[j] + fb * dr[j];
            dr[i] = mix.sr[j] + fb * dl[j];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        mix.l[i] += wet * dl[i];
        mix.r[i] += wet * dr[i];
    }
}

Sound bounce(const std::string& name, const Score& sc) {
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
    return Sound(name, std::move(pcm));
}

// ---------------------------------------------------------------- building blocks ---

Voice tone(Wave w, double start, double gate, double hz, float gain) {
    Voice v;
    v.wave = w;
    v.start = start;
    v.gate = gate;
    v.f0 = hz;
    v.gain = gain;
    return v;
}

// A struck bell or chime: a sine with decaying overtones.
Voice chime(double start, double hz, float gain, float bright, float pan) {
    Voice v = tone(Wave::Sine, start, 0.42, hz, gain);
    v.a = 0.004f;
    v.d = 0.55f;
    v.r = 0.25f;
    v.pan = pan;
    v.partials = {{2.0f, 0.22f + 0.18f * bright}, {3.0f, 0.08f + 0.16f * bright}, {4.2f, 0.03f + 0.12f * bright}};
    v.partialDecay = 5.f;
    return v;
}

// A quick high ping, for sparkles.
Voice ping(double start, double hz, float gain, float pan) {
    Voice v = tone(Wave::Sine, start, 0.12, hz, gain);
    v.a = 0.003f;
    v.d = 0.14f;
    v.r = 0.12f;
    v.pan = pan;
    v.partials = {{2.0f, 0.25f}};
    v.partialDecay = 12.f;
    return v;
}

Voice noise(double start, double gate, float gain, double lp0, double lp1, std::uint32_t seed) {
    Voice v = tone(Wave::Noise, start, gate, 100, gain);
    v.lp0 = lp0;
    v.lp1 = lp1;
    v.seed = seed;
    return v;
}

void sparkle(Score& sc, double start, int count, float gain, std::uint32_t seed) {
    static const double kNotes[] = {88, 91, 95, 98, 100, 103};  // E6 G6 B6 D7 E7 G7
    std::uint32_t x = seed * 747796405u + 2891336453u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        double note = kNotes[x % 6];
        double jitter = static_cast<double>((x >> 8) % 1000) / 1000.0 * 0.02;
        sc.add(ping(start + i * 0.045 + jitter, midi(note), gain, (i % 2 ? 0.55f : -0.55f)));
    }
}

// ---------------------------------------------------------------- effects -----------

Score button() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.035, 1250, 0.7f);
    v.f1 = 900;
    v.glide = 0.03;
    v.d = 0.05f;
    v.r = 0.03f;
    sc.add(v);
    Voice t = tone(Wave::Triangle, 0, 0.012, 2500, 0.12f);
    t.d = 0.012f;
    t.r = 0.01f;
    sc.add(t);
    return sc;
}

Score blockSelect() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.055, 330, 0.8f);
    v.f1 = 780;
    v.glide = 0.05;
    v.d = 0.07f;
    v.r = 0.04f;
    v.partials = {{2.0f, 0.12f}};
    v.partialDecay = 20;
    sc.add(v);
    Voice c = noise(0, 0.006, 0.12f, 3500, 2500, 3);
    c.d = 0.005f;
    c.r = 0.006f;
    sc.add(c);
    return sc;
}

Score blockPlace() {
    Score sc;
    Voice body = tone(Wave::Sine, 0, 0.09, 185, 0.9f);
    body.f1 = 68;
    body.glide = 0.09;
    body.a = 0.001f;
    body.d = 0.09f;
    body.r = 0.06f;
    sc.add(body);
    Voice wood = tone(Wave::Triangle, 0, 0.05, 420, 0.25f);
    wood.f1 = 300;
    wood.glide = 0.04;
    wood.a = 0.001f;
    wood.d = 0.03f;
    wood.r = 0.03f;
    wood.lp0 = 2000;
    sc.add(wood);
    Voice click = noise(0, 0.015, 0.3f, 3000, 700, 5);
    click.a = 0.0005f;
    click.d = 0.012f;
    click.r = 0.01f;
    sc.add(click);
    return sc;
}

Score blockNotPlaced() {
    Score sc;
    Voice v = tone(Wave::Triangle, 0, 0.16, midi(55), 0.7f);  // G3, sagging
    v.f1 = midi(52);
    v.glide = 0.18;
    v.a = 0.01f;
    v.d = 0.2f;
    v.s = 0.35f;
    v.r = 0.12f;
    v.lp0 = 900;
    sc.add(v);
    Voice sub = tone(Wave::Sine, 0, 0.16, midi(43), 0.35f);
    sub.f1 = midi(40);
    sub.glide = 0.18;
    sub.a = 0.01f;
    sub.d = 0.2f;
    sub.s = 0.35f;
    sub.r = 0.12f;
    sc.add(sub);
    return sc;
}

// Rising chimes: more notes, starting higher and ringing brighter with each extra line.
Score lineClear(int lines) {
    static const double kPenta[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96, 98};  // C5 major pentatonic up
    Score sc;
    const float bright = (lines - 1) / 3.0f;
    const int notes = lines + 1;
    for (int i = 0; i < notes; ++i) {
        double m = kPenta[lines - 1 + i * (lines >= 3 ? 2 : 1)];
        float pan = notes > 1 ? -0.4f + 0.8f * i / (notes - 1) : 0.f;
        sc.add(chime(i * 0.07, midi(m), 0.5f, bright, pan));
    }
    if (lines >= 3) sparkle(sc, notes * 0.07, 2 + 2 * (lines - 2), 0.18f, static_cast<std::uint32_t>(lines));
    sc.echoSeconds = 0.11;
    sc.echoFeedback = 0.25f;
    sc.echoWet = 0.25f;
    for (auto& v : sc.voices) v.send = 0.6f;
    return sc;
}

Score combo() {
    Score sc;
    const double notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.045, 0.06, midi(notes[i]), 0.3f);
        v.d = 0.12f;
        v.s = 0.2f;
        v.r = 0.08f;
        v.lp0 = 2600;
        v.lp1 = 4200;
        v.pan = -0.3f + 0.15f * i;
        v.send = 0.5f;
        sc.add(v);
    }
    for (double m : {84.0, 88.0, 91.0}) {
        Voice v = tone(Wave::Sine, 0.24, 0.2, midi(m), 0.22f);
        v.a = 0.01f;
        v.d = 0.3f;
        v.s = 0.4f;
        v.r = 0.2f;
        v.vibRate = 6;
        v.vibDepth = 0.2f;
        v.send = 0.4f;
        sc.add(v);
    }
    sc.echoSeconds = 0.09;
    sc.echoWet = 0.25f;
    return sc;
}

Score star() {
    Score sc;
    sparkle(sc, 0, 8, 0.4f, 11);
    Voice glow = tone(Wave::Sine, 0.02, 0.15, midi(96), 0.15f);
    glow.a = 0.02f;
    glow.d = 0.2f;
    glow.r = 0.15f;
    glow.vibRate = 9;
    glow.vibDepth = 0.3f;
    sc.add(glow);
    sc.echoSeconds = 0.07;
    sc.echoWet = 0.3f;
    for (auto& v : sc.voices) v.send = 0.5f;
    return sc;
}

Score rocket() {
    Score sc;
    for (int side = 0; side < 2; ++side) {
        Voice air = noise(0, 0.32, 0.6f, 350, 5200, 21 + side);
        air.a = 0.16f;
        air.d = 1.0f;
        air.s = 0.8f;
        air.r = 0.28f;
        air.pan = side ? 0.5f : -0.5f;
        sc.add(air);
    }
    Voice tone1 = tone(Wave::Sine, 0, 0.35, 220, 0.16f);
    tone1.f1 = 880;
    tone1.glide = 0.45;
    tone1.a = 0.1f;
    tone1.d = 0.5f;
    tone1.s = 0.6f;
    tone1.r = 0.2f;
    sc.add(tone1);
    return sc;
}

Score bomb() {
    Score sc;
    for (int side = 0; side < 2; ++side) {
        Voice blast = noise(0, 0.9, 1.0f, 2800, 110, 31 + side);
        blast.a = 0.002f;
        blast.d = 0.55f;
        blast.r = 0.3f;
        blast.pan = side ? 0.45f : -0.45f;
        sc.add(blast);
    }
    Voice thump = tone(Wave::Sine, 0, 0.35, 95, 1.0f);
    thump.f1 = 34;
    thump.glide = 0.4;
    thump.a = 0.001f;
    thump.d = 0.35f;
    thump.r = 0.2f;
    sc.add(thump);
    Voice crack = noise(0, 0.02, 0.35f, 6000, 2000, 35);
    crack.a = 0.0005f;
    crack.d = 0.02f;
    crack.r = 0.02f;
    sc.add(crack);
    return sc;
}

Score bombTick() {
    Score sc;
    for (int i = 0; i < 2; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.085, 0.028, i ? 784 : 1047, 0.45f);
        v.width = 0.3f;
        v.a = 0.001f;
        v.d = 0.035f;
        v.r = 0.02f;
        v.lp0 = 2600;
        sc.add(v);
    }
    return sc;
}

Score clock() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.008, 2400, 0.5f);
    v.a = 0.0005f;
    v.d = 0.012f;
    v.r = 0.012f;
    sc.add(v);
    Voice body = tone(Wave::Triangle, 0, 0.02, 820, 0.3f);
    body.a = 0.0005f;
    body.d = 0.03f;
    body.r = 0.02f;
    sc.add(body);
    Voice tick = noise(0, 0.006, 0.25f, 7000, 4000, 41);
    tick.hp = 1800;
    tick.a = 0.0005f;
    tick.d = 0.008f;
    tick.r = 0.008f;
    sc.add(tick);
    return sc;
}

Score gameOver() {
    Score sc;
    const double notes[] = {67, 64, 60};  // G4 E4 C4
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Triangle, i * 0.28, 0.22, midi(notes[i]), 0.5f);
        v.a = 0.01f;
        v.d = 0.3f;
        v.s = 0.5f;
        v.r = 0.15f;
        v.lp0 = 1800;
        v.send = 0.4f;
        sc.add(v);
    }
    for (double m : {48.0, 55.0}) {  // C3 + G3, drooping
        Voice v = tone(Wave::Triangle, 0.84, 0.5, midi(m), 0.4f);
        v.f1 = midi(m) * 0.97;
        v.glide = 0.8;
        v.a = 0.02f;
        v.d = 0.5f;
        v.s = 0.4f;
        v.r = 0.4f;
        v.lp0 = 1400;
        v.lp1 = 600;
        v.detuneCents = 5;
        v.vibRate = 4.5f;
        v.vibDepth = 0.12f;
        sc.add(v);
    }
    sc.echoSeconds = 0.14;
    sc.echoWet = 0.2f;
    return sc;
}

Score nomoremove() {
    Score sc;
    const double notes[] = {69, 66};  // A4 -> F#4, "uh-oh"
    for (int i = 0; i < 2; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.17, 0.13, midi(notes[i]), 0.35f);
        v.a = 0.01f;
        v.d = 0.2f;
        v.s = 0.4f;
        v.r = 0.1f;
        v.lp0 = 1500;
        v.lp1 = 900;
        sc.add(v);
        Voice sub = tone(Wave::Sine, i * 0.17, 0.13, midi(notes[i] - 12), 0.25f);
        sub.a = 0.01f;
        sub.d = 0.2f;
        sub.s = 0.4f;
        sub.r = 0.1f;
        sc.add(sub);
    }
    return sc;
}

// A short brass-like note: saw through a low-pass that opens as it swells.
Voice brass(double start, double gate, double m, float gain, float pan) {
    Voice v = tone(Wave::Saw, start, gate, midi(m), gain);
    v.a = 0.025f;
    v.d = 0.25f;
    v.s = 0.6f;
    v.r = 0.2f;
    v.lp0 = 1200;
    v.lp1 = 2600;
    v.pan = pan;
    v.detuneCents = 4;
    v.send = 0.35f;
    return v;
}

Score newRecord() {
    Score sc;
    const double lead[] = {67, 72, 76};  // G4 C5 E5, then G5 held
    for (int i = 0; i < 3; ++i) sc.add(brass(i * 0.12, 0.09, lead[i], 0.35f, 0));
    sc.add(brass(0.36, 0.55, 79, 0.4f, 0)).vibRate = 5.5f;
    sc.voices.back().vibDepth = 0.15f;
    for (double m : {60.0, 64.0, 67.0, 72.0}) sc.add(brass(0.36, 0.55, m, 0.2f, (m - 66) / 12.f));
    sparkle(sc, 0.5, 5, 0.16f, 51);
    sc.echoSeconds = 0.12;
    sc.echoWet = 0.22f;
    return sc;
}

Score levelComplete() {
    Score sc;
    const double lead[] = {76, 79, 84};  // E5 G5 C6
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.1, 0.08, midi(lead[i]), 0.3f);
        v.d = 0.15f;
        v.s = 0.5f;
        v.r = 0.1f;
        v.lp0 = 3000;
        v.send = 0.4f;
        sc.add(v);
    }
    for (double m : {72.0, 76.0, 79.0, 84.0}) {
        Voice v = tone(Wave::Triangle, 0.32, 0.5, midi(m), 0.28f);
        v.a = 0.01f;
        v.d = 0.4f;
        v.s = 0.55f;
        v.r = 0.35f;
        v.detuneCents = 6;
        v.send = 0.3f;
        sc.add(v);
    }
    for (int i = 0; i < 4; ++i) sc.add(chime(0.32 + i * 0.06, midi(84 + i * 4), 0.16f, 0.5f, -0.45f + 0.3f * i));
    sc.echoSeconds = 0.1;
    sc.echoWet = 0.22f;
    return sc;
}

Score beginLevel() {
    Score sc;
    const double notes[] = {72, 79, 84};  // C5 G5 C6
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Triangle, i * 0.09, 0.07, midi(notes[i]), 0.4f);
        v.d = 0.18f;
        v.s = 0.3f;
        v.r = 0.12f;
        v.partials = {{2.0f, 0.2f}};
        v.partialDecay = 6;
        v.send = 0.4f;
        sc.add(v);
    }
    sc.echoSeconds = 0.09;
    sc.echoWet = 0.2f;
    return sc;
}

Score countdown() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.12, midi(81), 0.6f);  // A5
    v.d = 0.2f;
    v.s = 0.6f;
    v.r = 0.08f;
    v.partials = {{2.0f, 0.15f}};
    v.partialDecay = 8;
    sc.add(v);
    return sc;
}

Score popupSweep(bool opening) {
    Score sc;
    const double lo = 420, hi = 880;
    Voice v = tone(Wave::Sine, 0, 0.1, opening ? lo : hi, 0.55f);
    v.f1 = opening ? hi : lo;
    v.glide = 0.12;
    v.a = 0.005f;
    v.d = 0.15f;
    v.s = 0.5f;
    v.r = 0.06f;
    sc.add(v);
    Voice o = v;
    o.wave = Wave::Triangle;
    o.f0 *= 2;
    o.f1 *= 2;
    o.gain = 0.12f;
    o.lp0 = 3000;
    sc.add(o);
    return sc;
}

Score reward() {
    Score sc;
    Voice a = tone(Wave::Pulse, 0, 0.07, midi(83), 0.32f);  // B5
    a.d = 0.1f;
    a.s = 0.5f;
    a.r = 0.03f;
    a.lp0 = 4000;
    sc.add(a);
    Voice b = tone(Wave::Pulse, 0.075, 0.25, midi(88), 0.32f);  // E6
    b.d = 0.35f;
    b.s = 0.3f;
    b.r = 0.2f;
    b.lp0 = 4000;
    b.lp1 = 2000;
    b.send = 0.4f;
    sc.add(b);
    sparkle(sc, 0.12, 3, 0.16f, 61);
    sc.echoSeconds = 0.08;
    sc.echoWet = 0.22f;
    return sc;
}

// ---------------------------------------------------------------- music -------------

// A calm loop: soft detuned pad, a plucked arpeggio with echo, a round bass.
// Cmaj7 Am7 Fmaj7 G6 at 90 beats a minute, one bar each: 10.67 s.
Score musicMenu() {
    Score sc;
    const double beat = 60.0 / 90.0;
    const double bar = 4 * beat;
    sc.loopSeconds = 4 * bar;
    struct Chord { double root; double tones[4]; };
    const Chord chords[] = {
        {48, {60, 64, 67, 71}},  // Cmaj7
        {45, {57, 60, 64, 67}},  // Am7
        {41, {57, 60, 64, 65}},  // Fmaj7 (A C E F)
        {43, {59, 62, 64, 67}},  // G6
    };
    const int arp[] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int c = 0; c < 4; ++c) {
        const double t0 = c * bar;
        for (int i = 0; i < 4; ++i) {
            Voice pad = tone(Wave::Triangle, t0, bar - 0.05, midi(chords[c].tones[i]), 0.11f);
            pad.a = 0.6f;
            pad.d = 1.2f;
            pad.s = 0.7f;
            pad.r = 1.1f;
            pad.detuneCents = 7;
            pad.lp0 = 950;
            sc.add(pad);
        }
        for (int i = 0; i < 8; ++i) {
            Voice p = tone(Wave::Sine, t0 + i * beat / 2, 0.3, midi(chords[c].tones[arp[i]] + 12), 0.2f);
            p.a = 0.004f;
            p.d = 0.45f;
            p.r = 0.25f;
            p.partials = {{2.0f, 0.18f}, {3.0f, 0.05f}};
            p.partialDecay = 4;
            p.pan = i % 2 ? 0.3f : -0.3f;
            p.send = 0.5f;
            sc.add(p);
        }
        for (int i = 0; i < 2; ++i) {
            Voice b = tone(Wave::Sine, t0 + i * 2 * beat, i ? 0.6 : 1.2, midi(chords[c].root), 0.34f);
            b.a = 0.02f;
            b.d = 0.6f;
            b.s = 0.6f;
            b.r = 0.25f;
            b.partials = {{2.0f, 0.25f}};
            b.partialDecay = 2;
            sc.add(b);
        }
    }
    sc.echoSeconds = 0.75 * beat;
    sc.echoFeedback = 0.35f;
    sc.echoWet = 0.35f;
    sc.peak = kMusicPeak;
    return sc;
}

// A light chiptune loop: pulse bass, triangle arpeggio, a soft square lead and gentle
// drums. Am F C G twice at 125 beats a minute: 15.36 s.
Score musicGame() {
    Score sc;
    const double beat = 60.0 / 125.0;
    const double bar = 4 * beat;
    sc.loopSeconds = 8 * bar;
    struct Chord { double root; double tones[3]; };
    const Chord chords[] = {
        {45, {57, 60, 64}},  // Am
        {41, {57, 60, 65}},  // F
        {48, {55, 60, 64}},  // C
        {43, {55, 59, 62}},  // G
    };
    const int bassSteps[] = {0, 0, 12, 0, 0, 12, 0, 7};
    const int arp[] = {0, 1, 2, 1};
    for (int b = 0; b < 8; ++b) {
        const Chord& ch = chords[b % 4];
        const double t0 = b * bar;
        for (int i = 0; i < 8; ++i) {
            Voice v = tone(Wave::Pulse, t0 + i * beat / 2, 0.11, midi(ch.root + bassSteps[i]), 0.3f);
            v.width = 0.25f;
            v.a = 0.003f;
            v.d = 0.15f;
            v.s = 0.4f;
            v.r = 0.05f;
            v.lp0 = 750;
            sc.add(v);
        }
        for (int i = 0; i < 16; ++i) {
            Voice v = tone(Wave::Triangle, t0 + i * beat / 4, 0.05, midi(ch.tones[arp[i % 4]] + 12 + (i >= 8 ? 12 : 0)), 0.1f);
            v.a = 0.002f;
            v.d = 0.1f;
            v.r = 0.05f;
            v.lp0 = 3200;
            v.pan = i % 2 ? 0.3f : -0.3f;
            v.send = 0.3f;
            sc.add(v);
        }
        // drums: kick on 1 and 3, soft snare on 2 and 4, hats on the off-beats
        for (int k = 0; k < 2; ++k) {
            Voice kick = tone(Wave::Sine, t0 + k * 2 * beat, 0.14, 130, 0.55f);
            kick.f1 = 45;
            kick.glide = 0.12;
            kick.a = 0.001f;
            kick.d = 0.18f;
            kick.r = 0.08f;
            sc.add(kick);
            Voice snare = noise(t0 + (k * 2 + 1) * beat, 0.07, 0.14f, 5000, 3000, static_cast<std::uint32_t>(100 + b * 2 + k));
            snare.hp = 1200;
            snare.a = 0.001f;
            snare.d = 0.1f;
            snare.r = 0.06f;
            sc.add(snare);
            Voice body = tone(Wave::Triangle, t0 + (k * 2 + 1) * beat, 0.05, 190, 0.1f);
            body.a = 0.001f;
            body.d = 0.06f;
            body.r = 0.04f;
            sc.add(body);
        }
        for (int h = 0; h < 4; ++h) {
            Voice hat = noise(t0 + (h + 0.5) * beat, 0.02, 0.07f, 0, 0, static_cast<std::uint32_t>(200 + b * 4 + h));
            hat.hp = 7000;
            hat.a = 0.001f;
            hat.d = 0.03f;
            hat.r = 0.02f;
            hat.pan = 0.25f;
            sc.add(hat);
        }
    }
    struct Note { double at, len, m; };
    const Note melody[] = {
        {0, 1, 76}, {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1.5, 69}, {3.5, 0.5, 72},        // Am
        {4, 1, 72}, {5, 1, 74}, {6, 2, 76},                                             // F
        {8, 0.5, 79}, {8.5, 0.5, 76}, {9, 1, 74}, {10, 1, 72}, {11, 1, 76},             // C
        {12, 2, 74}, {14, 1, 71}, {15, 1, 74},                                          // G
        {16, 0.5, 81}, {16.5, 0.5, 79}, {17, 1, 76}, {18, 1, 79}, {19, 1, 76},          // Am
        {20, 1.5, 72}, {21.5, 0.5, 74}, {22, 2, 77},                                    // F
        {24, 1, 79}, {25, 1, 76}, {26, 1, 72}, {27, 1, 76},                             // C
        {28, 1.5, 74}, {29.5, 0.5, 72}, {30, 2, 71},                                    // G
    };
    for (const auto& n : melody) {
        Voice v = tone(Wave::Pulse, n.at * beat, n.len * beat * 0.85, midi(n.m), 0.15f);
        v.a = 0.01f;
        v.d = 0.25f;
        v.s = 0.55f;
        v.r = 0.08f;
        v.lp0 = 2000;
        v.vibRate = 5;
        v.vibDepth = n.len >= 1 ? 0.15f : 0;
        v.send = 0.35f;
        sc.add(v);
    }
    sc.echoSeconds = 0.75 * beat;
    sc.echoFeedback = 0.3f;
    sc.echoWet = 0.3f;
    sc.peak = kMusicPeak;
    return sc;
}

// ---------------------------------------------------------------- the catalogue -----

using Maker = std::function<Score()>;

const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> m = {
        {"button", button},
        {"blockSelect", blockSelect},
        {"blockPlace", blockPlace},
        {"blockNotPlaced", blockNotPlaced},
        {"lineClear1", [] { return lineClear(1); }},
        {"lineClear2", [] { return lineClear(2); }},
        {"lineClear3", [] { return lineClear(3); }},
        {"lineClear4", [] { return lineClear(4); }},
        {"combo", combo},
        {"star", star},
        {"rocket", rocket},
        {"bomb", bomb},
        {"bombTick", bombTick},
        {"clock", clock},
        {"gameOver", gameOver},
        {"nomoremove", nomoremove},
        {"newRecord", newRecord},
        {"levelComplete", levelComplete},
        {"beginLevel", beginLevel},
        {"countdown", countdown},
        {"popupOpen", [] { return popupSweep(true); }},
        {"popupClose", [] { return popupSweep(false); }},
        {"reward", reward},
        {"musicMenu", musicMenu},
        {"musicGame", musicGame},
    };
    return m;
}

std::mutex g_cacheMutex;
std::map<std::string, Sound>& cache() {
    static std::map<std::string, Sound> c;
    return c;
}

}  // namespace

const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> n = {
        "button", "blockSelect", "blockPlace", "blockNotPlaced", "lineClear1", "lineClear2",
        "lineClear3", "lineClear4", "combo", "star", "rocket", "bomb", "bombTick", "clock",
        "gameOver", "nomoremove", "newRecord", "levelComplete", "beginLevel", "countdown",
        "popupOpen", "popupClose", "reward"};
    return n;
}
const std::vector<std::string>& MusicNames() {
    static const std::vector<std::string> n = {"musicMenu", "musicGame"};
    return n;
}
bool Has(const std::string& name) { return makers().count(name) > 0; }

Sound Generate(const std::string& name) {
    auto it = makers().find(name);
    if (it == makers().end()) return Sound{name, {}};
    return bounce(name, it->second());
}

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
    return c.emplace(name, Sound::Deferred(name, [name] { return std::vector<std::int16_t>(Generate(name).samples()); }))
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
    for (const auto& n : MusicNames()) music.push_back(std::async(std::launch::async, [n] { return Generate(n); }));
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
    for (const Sound& m : music) loops.push_back(std::async(std::launch::async, [m] { (void)m.samples(); }));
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

// SDL_mixer sound device. Our PCM already has the device's format (the device is opened
// with no format changes allowed, so SDL converts for the hardware if it must). The game
// mixes its own voices in SDL_mixer's music hook: the music on one voice kept for it and
// the one-shots on 15 more, each read straight from its sound's samples (a share of them
// kept alive while it plays). The sum is taken in floating point and goes through a soft
// limiter, so that overlapping effects over the music never clip: below three quarters of
// full scale the mix passes unchanged, above it bends smoothly towards a ceiling just
// under full scale.
// A sound whose samples are not made yet is made on the device's own thread and starts
// once it is there (a few milliseconds late, the first time only), so that neither the
// game's frames nor the audio thread wait for the synthesiser.
// Limits: one open device per process; main thread only (the mixing runs on SDL's audio
// thread under a lock of its own).
// Depends on: SDL2, SDL2_mixer, engine/audio.hpp, engine/log.hpp.
#include "engine/sdl/MixerAudio.hpp"

#include <dlfcn.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.hpp"

namespace eng::sdl {

namespace {

constexpr int kEffectVoices = 15;
bool g_open = false;

// The soft limiter: the identity up to kKnee, then a tanh bend that never reaches kCeiling.
constexpr float kKnee = 0.75f, kCeiling = 0.97f;
float limit(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float bent = kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee));
    return x < 0 ? -bent : bent;
}

class MixerAudio final : public AudioDevice {
public:
    MixerAudio() {
        g_open = true;
        volumesChanged();
        Mix_HookMusic(&MixerAudio::hook, this);
        maker_ = std::thread([this] { makeLoop(); });
    }
    ~MixerAudio() override {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (maker_.joinable()) maker_.join();
        Mix_HookMusic(nullptr, nullptr);  // returns once the audio thread has left the hook
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open = false;
    }

    void PlayOneShot(const Sound& s) override {
        if (!s.ready()) {
            later(Pending{s, false, false, 0});
            return;
        }
        auto pcm = s.data();
        if (!pcm || pcm->empty()) return;
        std::lock_guard<std::mutex> lock(m_);
        startEffect(std::move(pcm));
    }
    void PlayMusic(const Sound& s, bool loop) override {
        std::lock_guard<std::mutex> lock(m_);
        ++musicAsk_;
        paused_ = false;
        name_ = s.name;
        music_ = Voice{};
        musicPending_ = !s.ready();
        if (musicPending_) {
            pending_.push_back(Pending{s, true, loop, musicAsk_});
            wake_.notify_all();
            return;
        }
        auto pcm = s.data();
        if (pcm && !pcm->empty()) music_ = Voice{std::move(pcm), 0, loop};
    }
    void StopMusic() override {
        std::lock_guard<std::mutex> lock(m_);
        ++musicAsk_;
        musicPending_ = false;
        music_ = Voice{};
        paused_ = false;
        name_.clear();
    }
    void PauseMusic() override {
        std::lock_guard<std::mutex> lock(m_);
        if (music_.pcm || musicPending_) paused_ = true;
    }
    void ResumeMusic() override {
        std::lock_guard<std::mutex> lock(m_);
        paused_ = false;
    }
    bool musicPlaying() const override {
        std::lock_guard<std::mutex> lock(m_);
        return !paused_ && (music_.pcm != nullptr || musicPending_);
    }
    std::string musicName() const override { return name_; }
    const char* backendName() const override { return "sdl_mixer"; }

protected:
    void volumesChanged() override {
        std::lock_guard<std::mutex> lock(m_);
        musicGain_ = audibleMusic();
        sfxGain_ = audibleSfx();
    }

private:
    struct Pending {
        Sound sound;
        bool music, loop;
        std::uint64_t ask;  // the music request it answers
    };
    void later(Pending p) {
        std::lock_guard<std::mutex> lock(m_);
        pending_.push_back(std::move(p));
        wake_.notify_all();
    }
    void startEffect(std::shared_ptr<const std::vector<std::int16_t>> pcm) {
        for (Voice& v : effects_)
            if (!v.pcm) {
                v = Voice{std::move(pcm), 0, false};
                return;
            }
        // every voice busy: dropped
    }
    // The maker thread: makes the sounds asked for before they were ready, then starts
    // them (the music only if it is still the one asked for).
    void makeLoop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            auto pcm = p.sound.data();
            lock.lock();
            if (p.music && p.ask == musicAsk_) musicPending_ = false;
            if (!pcm || pcm->empty()) continue;
            if (!p.music) startEffect(std::move(pcm));
            else if (p.ask == musicAsk_) music_ = Voice{std::move(pcm), 0, p.loop};
        }
    }

    struct Voice {
        std::shared_ptr<const std::vector<std::int16_t>> pcm;  // null: free
        std::size_t pos = 0;
        bool loop = false;
    };

    // Adds `n` samples of the voice, times `gain`, into `sum`; frees it at its end.
    static void add(Voice& v, float gain, float* sum, std::size_t n) {
        const auto& pcm = *v.pcm;
        for (std::size_t i = 0; i < n; ++i) {
            if (v.pos >= pcm.size()) {
                if (!v.loop) {
                    v = Voice{};
                    return;
                }
                v.pos = 0;
            }
            sum[i] += pcm[v.pos++] * gain;
        }
    }

    static void hook(void* self, Uint8* stream, int len) { static_cast<MixerAudio*>(self)->mix(stream, len); }
    void mix(Uint8* stream, int len) {
        const std::size_t n = static_cast<std::size_t>(len) / sizeof(std::int16_t);
        sum_.assign(n, 0.f);
        {
            std::lock_guard<std::mutex> lock(m_);
            if (music_.pcm && !paused_) add(music_, musicGain_ / 32768.f, sum_.data(), n);
            for (Voice& v : effects_)
                if (v.pcm) add(v, sfxGain_ / 32768.f, sum_.data(), n);
        }
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        // Rounded half away from zero, as lround does, without its call per sample (in
        // double, where adding the half is exact for every float of this range).
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(limit(sum_[i]) * 32767.f);
            out[i] = static_cast<std::int16_t>(x >= 0 ? static_cast<int>(x + 0.5) : -static_cast<int>(0.5 - x));
        }
    }

    mutable std::mutex m_;
    Voice music_;
    std::array<Voice, kEffectVoices> effects_;
    float musicGain_ = 1, sfxGain_ = 1;
    bool paused_ = false;
    std::string name_;
    std::vector<float> sum_;  // the audio thread's
    std::deque<Pending> pending_;
    std::uint64_t musicAsk_ = 0;
    bool musicPending_ = false;  // the music asked for is being made
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread maker_;
};

std::unique_ptr<AudioDevice> silentBecause(const std::string& why) {
    log::Error("audio: " + why + "; the game runs without sound");
    return std::make_unique<SilentAudio>();
}

}  // namespace

namespace {
// ALSA's library writes each failed step of finding a sound card to stderr (ten lines
// on a machine without one) before SDL tells us, in one line, that there is no sound.
// Its messages go nowhere instead; ours says what matters.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void silenceAlsaMessages() {
#if defined(__EMSCRIPTEN__)
    // A page has no ALSA, and no library to load.
    return;
#else
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libasound.so.2", RTLD_NOW);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&quietAlsa);
        // The library stays loaded for SDL, which opens it by the same name.
#endif
}
}  // namespace

std::unique_ptr<AudioDevice> OpenMixerAudio() {
    if (g_open) return silentBecause("a sound device is already open");
    silenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return silentBecause(std::string("no audio driver (") + SDL_GetError() + ")");
    // No changes allowed: SDL converts to the hardware's format, ours stays exact.
    if (Mix_OpenAudioDevice(Sound::kSampleRate, AUDIO_S16SYS, Sound::kChannels, 1024, nullptr, 0) != 0) {
        std::string why = std::string("cannot open the sound device (") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silentBecause(why);
    }
    Mix_AllocateChannels(0);  // the game mixes its own voices (above)
    return std::make_unique<MixerAudio>();
}

}  // namespace eng::sdl

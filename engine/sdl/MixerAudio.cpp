// The desktop's sound device, on SDL's audio. Our PCM already has the device's format (the
// device is opened with no format changes allowed, so SDL converts for the hardware if it
// must). The game mixes its own voices in the device's callback: the music on one voice
// kept for it and the one-shots on 15 more, each read straight from its sound's samples (a
// share of them kept alive while it plays). The sum is taken in floating point and goes
// through a soft limiter, so that overlapping effects over the music never clip: below
// three quarters of full scale the mix passes unchanged, above it bends smoothly towards a
// ceiling just under full scale. A callback with nothing sounding writes silence without
// mixing, and one whose sum stays below the knee skips the limiter's test per sample.
// A sound whose samples are not made yet is made on the device's own thread and starts
// once it is there (a few milliseconds late, the first time only), so that neither the
// game's frames nor the audio thread wait for the synthesiser.
// Limits: one open device per process; main thread only (the mixing runs on SDL's audio
// thread under a lock of its own).
// Depends on: SDL2, engine/audio.hpp, engine/log.hpp.
#include "engine/sdl/MixerAudio.hpp"

#include <dlfcn.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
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
        volumesChanged();
        maker_ = std::thread([this] { makeLoop(); });
    }
    ~MixerAudio() override {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (maker_.joinable()) maker_.join();
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);  // returns once the audio thread has left the callback
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_open = false;
        }
    }
    // Opens the default device with this one's callback and starts it; false (with SDL's
    // error) when it cannot be opened.
    bool open() {
        SDL_AudioSpec want{}, got{};
        want.freq = Sound::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = Sound::kChannels;
        want.samples = 1024;
        want.callback = &MixerAudio::hook;
        want.userdata = this;
        // No changes allowed: SDL converts to the hardware's format, ours stays exact.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (device_ == 0) return false;
        g_open = true;
        SDL_PauseAudioDevice(device_, 0);
        return true;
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
        if (pcm && !pcm->empty()) music_ = voiceOf(std::move(pcm), loop);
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
    const char* backendName() const override { return "sdl_audio"; }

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
                v = voiceOf(std::move(pcm), false);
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
            else if (p.ask == musicAsk_) music_ = voiceOf(std::move(pcm), p.loop);
        }
    }

    struct Voice {
        std::shared_ptr<const std::vector<std::int16_t>> pcm;  // null: free
        std::size_t pos = 0;
        bool loop = false;
        float peak = 0;  // the largest magnitude of its samples
    };
    static Voice voiceOf(std::shared_ptr<const std::vector<std::int16_t>> pcm, bool loop) {
        int peak = 0;
        for (std::int16_t x : *pcm) peak = std::max(peak, x < 0 ? -static_cast<int>(x) : static_cast<int>(x));
        return Voice{std::move(pcm), 0, loop, static_cast<float>(peak)};
    }
    // Calls `run(i, samples, count)` for the next `n` samples of the voice, in runs up to
    // the sound's end (from its start again when it loops); frees it at its end.
    template <class Run>
    static void walk(Voice& v, std::size_t n, Run run) {
        const auto& pcm = *v.pcm;
        for (std::size_t i = 0; i < n;) {
            if (v.pos >= pcm.size()) {
                if (!v.loop) {
                    v = Voice{};
                    return;
                }
                v.pos = 0;
            }
            const std::size_t count = std::min(n - i, pcm.size() - v.pos);
            run(i, pcm.data() + v.pos, count);
            v.pos += count;
            i += count;
        }
    }

    // Adds `n` samples of the voice, times `gain`, into `sum` (or, with no `sum`, only
    // moves it on); frees it at its end.
    static void add(Voice& v, float gain, float* sum, std::size_t n) {
        walk(v, n, [&](std::size_t i, const std::int16_t* from, std::size_t count) {
            if (!sum) return;
            float* to = sum + i;
            for (std::size_t k = 0; k < count; ++k) to[k] += from[k] * gain;
        });
    }
    // A sample of the sum as the device's: rounded half away from zero, as lround does,
    // without its call per sample (in double, where adding the half is exact for every
    // float of this range).
    static std::int16_t toSample(float limited) {
        const double x = static_cast<double>(limited * 32767.f);
        return static_cast<std::int16_t>(static_cast<int>(x + (x >= 0 ? 0.5 : -0.5)));
    }

    static void hook(void* self, Uint8* stream, int len) { static_cast<MixerAudio*>(self)->mix(stream, len); }
    void mix(Uint8* stream, int len) {
        const std::size_t n = static_cast<std::size_t>(len) / sizeof(std::int16_t);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        bool sounding = false;
        float bound = 0;  // what no sample of the sum can pass
        {
            std::lock_guard<std::mutex> lock(m_);
            // A voice at no volume sounds nothing: it only moves on (a muted music keeps
            // its place).
            const bool music = music_.pcm && !paused_;
            const float musicGain = musicGain_ / 32768.f, sfxGain = sfxGain_ / 32768.f;
            const bool musicSounds = music && musicGain != 0;
            bool effectSounds = false;
            for (const Voice& v : effects_) effectSounds = effectSounds || (v.pcm && sfxGain != 0);
            sounding = musicSounds || effectSounds;
            if (musicSounds) bound += music_.peak * musicGain;
            for (const Voice& v : effects_)
                if (v.pcm) bound += v.peak * sfxGain;
            // The music alone and below the knee (the common case at rest): its samples
            // go straight out, as the sum of it alone would.
            if (musicSounds && !effectSounds && bound <= kKnee * 0.999f) {
                std::size_t filled = 0;
                walk(music_, n, [&](std::size_t i, const std::int16_t* from, std::size_t count) {
                    std::int16_t* to = out + i;
                    for (std::size_t k = 0; k < count; ++k) to[k] = toSample(from[k] * musicGain);
                    filled = i + count;
                });
                for (std::size_t i = filled; i < n; ++i) out[i] = 0;  // the music ended
                for (Voice& v : effects_)
                    if (v.pcm) add(v, sfxGain, nullptr, n);
                return;
            }
            if (sounding) sum_.assign(n, 0.f);
            float* sum = sounding ? sum_.data() : nullptr;
            if (music) add(music_, musicGain, musicGain != 0 ? sum : nullptr, n);
            for (Voice& v : effects_)
                if (v.pcm) add(v, sfxGain, sfxGain != 0 ? sum : nullptr, n);
        }
        if (!sounding) {
            std::memset(stream, 0, static_cast<std::size_t>(len));  // what a sum of nothing gives
            return;
        }
        // Below the knee the limiter leaves every sample as it is.
        float peak = 0;
        if (bound > kKnee * 0.999f)
            for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(sum_[i]));
        if (peak <= kKnee) {
            for (std::size_t i = 0; i < n; ++i) out[i] = toSample(sum_[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = toSample(limit(sum_[i]));
        }
    }

    mutable std::mutex m_;
    Voice music_;
    std::array<Voice, kEffectVoices> effects_;
    float musicGain_ = 1, sfxGain_ = 1;
    bool paused_ = false;
    std::string name_;
    std::vector<float> sum_;  // the audio thread's
    SDL_AudioDeviceID device_ = 0;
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
    auto device = std::make_unique<MixerAudio>();
    if (!device->open()) {
        std::string why = std::string("cannot open the sound device (") + SDL_GetError() + ")";
        device.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silentBecause(why);
    }
    return device;
}

}  // namespace eng::sdl

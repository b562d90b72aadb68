// SDL_mixer sound device. Our PCM already has the device's format (the device is opened
// with no format changes allowed, so SDL converts for the hardware if it must), so each
// sound becomes a Mix_Chunk over its own samples with Mix_QuickLoad_RAW; the chunk keeps
// a share of the samples alive for as long as the device lives. Channel 0 is reserved for
// the music (looped with -1), channels 1..15 play the one-shots.
// Limits: one open device per process; the chunk cache grows with each distinct sound
// played (the game has a fixed set of them); main thread only.
// Depends on: SDL2, SDL2_mixer, engine/audio.hpp, engine/log.hpp.
#include "engine/sdl/MixerAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/log.hpp"

namespace eng::sdl {

namespace {

constexpr int kMixChannels = 16;
constexpr int kMusicChannel = 0;
bool g_open = false;

int mixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

class MixerAudio final : public AudioDevice {
public:
    MixerAudio() {
        g_open = true;
        volumesChanged();
    }
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        for (auto& [key, e] : chunks_) Mix_FreeChunk(e.chunk);
        chunks_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open = false;
    }

    void PlayOneShot(const Sound& s) override {
        if (Mix_Chunk* c = chunk(s)) Mix_PlayChannel(-1, c, 0);  // -1: none free, dropped
    }
    void PlayMusic(const Sound& s, bool loop) override {
        Mix_HaltChannel(kMusicChannel);
        Mix_Resume(kMusicChannel);
        paused_ = false;
        name_ = s.name;
        if (Mix_Chunk* c = chunk(s)) Mix_PlayChannel(kMusicChannel, c, loop ? -1 : 0);
    }
    void StopMusic() override {
        Mix_HaltChannel(kMusicChannel);
        Mix_Resume(kMusicChannel);
        paused_ = false;
        name_.clear();
    }
    void PauseMusic() override {
        if (paused_ || !Mix_Playing(kMusicChannel)) return;
        Mix_Pause(kMusicChannel);
        paused_ = true;
    }
    void ResumeMusic() override {
        if (!paused_) return;
        Mix_Resume(kMusicChannel);
        paused_ = false;
    }
    // Our own pause flag: SDL_mixer marks a pause with the tick count, which reads as
    // "not paused" in the first millisecond after start-up.
    bool musicPlaying() const override { return !paused_ && Mix_Playing(kMusicChannel) != 0; }
    std::string musicName() const override { return name_; }
    const char* backendName() const override { return "sdl_mixer"; }

protected:
    void volumesChanged() override {
        Mix_Volume(kMusicChannel, mixVolume(audibleMusic()));
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (ch != kMusicChannel) Mix_Volume(ch, mixVolume(audibleSfx()));
    }

private:
    struct Entry {
        std::shared_ptr<const std::vector<std::int16_t>> keep;
        Mix_Chunk* chunk = nullptr;
    };

    Mix_Chunk* chunk(const Sound& s) {
        auto pcm = s.data();
        if (!pcm || pcm->empty()) return nullptr;
        const void* key = pcm.get();
        auto it = chunks_.find(key);
        if (it != chunks_.end()) return it->second.chunk;
        // SDL_mixer only reads the buffer; the cast is for its C signature.
        auto* bytes = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(pcm->data()));
        Mix_Chunk* c = Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(pcm->size() * sizeof(std::int16_t)));
        if (!c) {
            log::Error("audio: cannot prepare sound '" + s.name + "': " + Mix_GetError());
            return nullptr;
        }
        chunks_.emplace(key, Entry{pcm, c});
        return c;
    }

    std::unordered_map<const void*, Entry> chunks_;
    std::string name_;
    bool paused_ = false;
};

std::unique_ptr<AudioDevice> silentBecause(const std::string& why) {
    log::Error("audio: " + why + "; the game runs without sound");
    return std::make_unique<SilentAudio>();
}

}  // namespace

std::unique_ptr<AudioDevice> OpenMixerAudio() {
    if (g_open) return silentBecause("a sound device is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return silentBecause(std::string("no audio driver (") + SDL_GetError() + ")");
    // No changes allowed: SDL converts to the hardware's format, ours stays exact.
    if (Mix_OpenAudioDevice(Sound::kSampleRate, AUDIO_S16SYS, Sound::kChannels, 1024, nullptr, 0) != 0) {
        std::string why = std::string("cannot open the sound device (") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silentBecause(why);
    }
    Mix_AllocateChannels(kMixChannels);
    Mix_ReserveChannels(1);  // channel 0 is the music's
    return std::make_unique<MixerAudio>();
}

}  // namespace eng::sdl

// Sound playback: one source for overlapping one-shot effects and one music source that
// plays a single sound, looped or once. Sounds are PCM in memory (16-bit stereo, 44100 Hz),
// made in code by engine/synth. The process has one current device, a silent one until
// the app installs the SDL device (engine/sdl/MixerAudio.hpp).
// Limits: main thread only; no streaming, no per-sound volume, no fades.
// Depends on: the standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A named sound: a cheap handle to immutable interleaved PCM (left, right, left, ...).
// Copies share the samples, so a device may keep them alive while they play.
struct Sound {
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    std::string name;

    Sound() = default;
    Sound(std::string n, std::vector<std::int16_t> interleaved);
    // A sound whose samples are made by `make` the first time anything asks for them
    // (a silent device never does); every copy shares them. `make` must give samples.
    static Sound Deferred(std::string n, std::function<std::vector<std::int16_t>()> make);

    // No samples. Asks a deferred sound for none (its maker must give samples, so it is
    // not empty), so that checking a sound never makes it.
    bool empty() const;
    // The samples are there (a deferred sound made, or any other sound): asking for
    // them now takes no time.
    bool ready() const;
    const std::vector<std::int16_t>& samples() const;  // an empty vector when empty()
    // The samples, kept alive by the pointer (null when empty()).
    std::shared_ptr<const std::vector<std::int16_t>> data() const;
    std::size_t frames() const { return samples().size() / kChannels; }
    double seconds() const { return static_cast<double>(frames()) / kSampleRate; }

private:
    struct Maker;
    std::shared_ptr<const std::vector<std::int16_t>> pcm_;  // null for an empty or deferred sound
    std::shared_ptr<Maker> maker_;                          // deferred sounds only
};

// What the game plays sounds through. Mute and volume apply at once, also to what is
// already playing; a muted music source keeps its place and goes on silently.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // One-shot effects overlap; none interrupts another.
    virtual void PlayOneShot(const Sound& s) = 0;
    // Replaces whatever the music source held and starts it from the beginning.
    virtual void PlayMusic(const Sound& s, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;  // only a paused music starts again
    // True while the music source is sounding: started, not paused, stopped or finished.
    virtual bool musicPlaying() const = 0;
    // Name of the sound on the music source ("" when none), kept while paused.
    virtual std::string musicName() const = 0;
    virtual const char* backendName() const = 0;

    void SetSfxMuted(bool m) {
        sfxMuted_ = m;
        volumesChanged();
    }
    void SetMusicMuted(bool m) {
        musicMuted_ = m;
        volumesChanged();
    }
    void SetSfxVolume(float v);    // 0..1
    void SetMusicVolume(float v);  // 0..1
    bool sfxMuted() const { return sfxMuted_; }
    bool musicMuted() const { return musicMuted_; }
    float sfxVolume() const { return sfxVolume_; }
    float musicVolume() const { return musicVolume_; }

protected:
    virtual void volumesChanged() {}
    // Volume the player hears, 0..1, after mute.
    float audibleSfx() const { return sfxMuted_ ? 0.f : sfxVolume_; }
    float audibleMusic() const { return musicMuted_ ? 0.f : musicVolume_; }

private:
    bool sfxMuted_ = false, musicMuted_ = false;
    float sfxVolume_ = 1.f, musicVolume_ = 1.f;
};

// Plays nothing and remembers what it was asked to play, for tests and for machines
// without a sound card. `played()` lists the one-shots that would have been heard (none
// while effects are muted). A music started without loop reads as playing until stopped,
// since nothing here counts time.
class SilentAudio : public AudioDevice {
public:
    void PlayOneShot(const Sound& s) override;
    void PlayMusic(const Sound& s, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    bool musicPlaying() const override { return !music_.empty() && !paused_; }
    std::string musicName() const override { return music_; }
    const char* backendName() const override { return "silent"; }

    // The records, oldest first: the last kRecordKept entries at least (older ones go, so
    // that a long run, thousands of headless games, holds no growing history).
    static constexpr std::size_t kRecordKept = 256;
    const std::vector<std::string>& played() const { return played_; }
    const std::vector<std::string>& musicStarts() const { return musicStarts_; }
    bool musicLooping() const { return loop_; }
    bool musicPaused() const { return paused_; }
    void clear();  // forgets the records and the music

private:
    std::vector<std::string> played_, musicStarts_;
    std::string music_;
    bool loop_ = false, paused_ = false;
};

// The process-wide device. Until the app installs one it is a built-in SilentAudio.
struct Audio {
    static AudioDevice& current();
    // Does not take ownership; null goes back to the built-in silent device.
    static void setCurrent(AudioDevice* device);
    static SilentAudio& builtinSilent();
};

}  // namespace eng

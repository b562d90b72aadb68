// Sound handles, the shared mute and volume state, the silent device and the
// process-wide current device.
// Limits: main thread only. Depends on: engine/audio.hpp.
#include "engine/audio.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace eng {

// Generates the samples of a deferred sound on first demand and keeps them. Sound holds it through
// a shared_ptr, so handles pointing at the same Maker share one result.
struct Sound::Maker {
    std::once_flag once;
    std::atomic<bool> made{false};
    std::function<std::vector<std::int16_t>()> make;
    std::shared_ptr<const std::vector<std::int16_t>> pcm;
    const std::shared_ptr<const std::vector<std::int16_t>>& get() {
        // If make throws, call_once leaves the flag unset and make is still in place, so the next
        // get() tries again.
        std::call_once(once, [this] {
            pcm = std::make_shared<const std::vector<std::int16_t>>(make());
            // Frees whatever the generator captured, as it is not called again after a success.
            make = nullptr;
            // Set last, so a reader that sees true through ready() or empty() finds pcm already
            // filled.
            made = true;
        });
        return pcm;
    }
};

bool Sound::ready() const { return !maker_ || maker_->made; }

Sound::Sound(std::string n, std::vector<std::int16_t> interleaved)
    : name(std::move(n)), pcm_(std::make_shared<const std::vector<std::int16_t>>(std::move(interleaved))) {}

Sound Sound::Deferred(std::string n, std::function<std::vector<std::int16_t>()> make) {
    Sound s;
    s.name = std::move(n);
    s.maker_ = std::make_shared<Maker>();
    s.maker_->make = std::move(make);
    return s;
}

// For a deferred sound the first call runs the generator and returns only when it is done.
std::shared_ptr<const std::vector<std::int16_t>> Sound::data() const {
    if (maker_) return maker_->get();
    return pcm_;
}

// A deferred sound is not made to answer: its maker gives samples.
bool Sound::empty() const {
    if (maker_ && !maker_->made) return false;
    auto d = data();
    return !d || d->empty();
}

const std::vector<std::int16_t>& Sound::samples() const {
    // Static, so the returned reference stays valid when there is no buffer.
    static const std::vector<std::int16_t> kNone;
    const auto& d = maker_ ? maker_->get() : pcm_;
    return d ? *d : kNone;
}

void AudioDevice::SetSfxVolume(float v) {
    // Out-of-range input is pinned: 1.5 becomes 1, -0.2 becomes 0.
    sfxVolume_ = std::clamp(v, 0.f, 1.f);
    volumesChanged();
}
void AudioDevice::SetMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.f, 1.f);
    volumesChanged();
}

// ---------------------------------------------------------------- SilentAudio -------

namespace {
void record(std::vector<std::string>& to, const std::string& name) {
    // Trimmed by half a record at a time, so that recording stays cheap.
    if (to.size() >= 2 * SilentAudio::kRecordKept)
        to.erase(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(to.size() - SilentAudio::kRecordKept));
    // If kRecordKept were 4, the list would grow to 8, and the next call would drop the oldest 4
    // and end with 5.
    to.push_back(name);
}
}  // namespace

void SilentAudio::PlayOneShot(const Sound& s) {
    // Effects that would be inaudible are not recorded, whereas PlayMusic records every start
    // whatever the volume.
    if (audibleSfx() > 0.f) record(played_, s.name);
}
void SilentAudio::PlayMusic(const Sound& s, bool loop) {
    music_ = s.name;
    loop_ = loop;
    paused_ = false;
    record(musicStarts_, s.name);
}
void SilentAudio::StopMusic() {
    music_.clear();
    paused_ = false;
}
void SilentAudio::PauseMusic() {
    // Without music a pause is ignored, so paused_ is not set while nothing plays.
    if (!music_.empty()) paused_ = true;
}
void SilentAudio::ResumeMusic() { paused_ = false; }
void SilentAudio::clear() {
    played_.clear();
    musicStarts_.clear();
    music_.clear();
    loop_ = paused_ = false;
}

// ---------------------------------------------------------------- current device ----

namespace {
// Not owned: the caller keeps the device alive while it is current. Null selects the built-in
// silent device.
AudioDevice* g_device = nullptr;
}

SilentAudio& Audio::builtinSilent() {
    static SilentAudio s;
    return s;
}
AudioDevice& Audio::current() { return g_device ? *g_device : builtinSilent(); }
void Audio::setCurrent(AudioDevice* device) { g_device = device; }

}  // namespace eng

// The audio service: the one player of sound effects. Keeps the two switches (sound
// effects on or off, music on or off), stores them in the preference store ("isSoundEnabled"
// and "isMusicEnabled" hold 0 when on and 1 when off, the inverse of the flags), tells
// the subscribers of its two events when they change, and plays every named effect as a
// one-shot on the current sound device, only while sound is on. Play's Sfx calls are
// routed here while an instance lives. The settings popup's sound and music buttons are
// in game/shell/AudioToggle.hpp.
// Limits: one live instance (the main scene's); main thread only.
// Depends on: engine/scene, engine/audio, engine/synth, engine/prefs, game/core/Sfx.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.hpp"
#include "engine/math.hpp"
#include "engine/scene.hpp"

// A process-wide event with one bool argument. Raising it calls the subscribers present
// at that moment, in the order they subscribed.
class StatusEvent {
public:
    int Add(std::function<void(bool)> fn);  // returns the id Remove takes
    void Remove(int id);
    void Invoke(bool state) const;
    size_t count() const { return subs_.size(); }
    void Clear() { subs_.clear(); }

private:
    std::vector<std::pair<int, std::function<void(bool)>>> subs_;
    int next_ = 1;
};

class AudioManager : public eng::Component {
public:
    static eng::Ref<AudioManager> instance;
    bool isSoundEnabled = true, isMusicEnabled = true;

    static StatusEvent OnSoundStatusChangedEvent;
    static StatusEvent OnMusicStatusChangedEvent;

    // The clips; the effect names of engine/synth.
    eng::Sound clickSound, _nobomb, _combo, levelcomplete, beginlevel, nomoremove, _gameoverSound, _newRecord2,
        _SoundRocket, _SoundTime, gameOverSound;

    void PlayButtonClickSound();
    void noBombSound();
    void LevelComplete();
    void BeginLevel();
    void Nomoremove();
    void GameOver();
    void NewRecord2();
    void SoundRocket();
    void SoundTime();
    void PlayGameOverSound();
    void ComboSound();
    void PlaySound(const std::string& clip);  // "blockPlace", "lineClear1", ...
    void PlaySound(const eng::Sound& clip);

    // The background music's operations (BackgroundMusic does the work).
    void StartBGMusic();
    void PauseBGMusic();
    void ResumeBGMusic();

    void ToggleSoundStatus();
    void ToggleMusicStatus();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void initAudioStatus();
    void playGuarded(const eng::Sound& clip);  // the effects that need clickSound
};

// Convenience used everywhere: plays the click sound if the audio service exists.
void PlayClick();

// Registers the game's sounds with the synthesiser, then adds AudioManager and
// BackgroundMusic to obj (the main scene's controller object).
void InstallAudio(eng::Object* obj);

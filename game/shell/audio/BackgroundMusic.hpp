// The background music: one looping tune on the sound device's music source, started
// one second after start and following the music switch of AudioManager (paused when
// music is switched off, resumed or started when it is switched on). It keeps playing
// across screens.
// Limits: one live instance (the main scene's); main thread only.
// Depends on: engine/scene, engine/audio, engine/synth, game/shell/AudioManager.
#pragma once
#include "engine/audio.hpp"
#include "engine/scene.hpp"

class BackgroundMusic : public eng::Component {
public:
    static eng::Ref<BackgroundMusic> _instance;  // published on the first frame

    // The tunes: the synth's "musicMenu" and "musicGame", made when first needed.
    const eng::Sound& BGMusicMain() const;
    const eng::Sound& BGMusicGameplay() const;
    eng::AudioDevice* CurrentAudioSource = nullptr;  // the device's music source

    void StartBGMusic();
    void SetOnSoundPlay();
    void PauseBGMusic();
    void ResumeBGMusic();
    void OnMusicStatusChangedEvent(bool isMusicEnabled);

    // The tune the source is set to ("" before the first start).
    const std::string& clipName() const { return clip_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    eng::AudioDevice& source();
    void setClipAndPlay(const std::string& name);
    void play(eng::AudioDevice& src);
    std::string clip_;
    int sub_ = 0;
};

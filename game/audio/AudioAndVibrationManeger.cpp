/*
 * Plays named music and sounds, fades the music, triggers vibration, and keeps a mute switch for
 * each of the three in the settings. start gives each listed sound its own audio source; play and
 * stop look a sound up by name and either act on its source at once or start a fade routine.
 * routine1 holds the latest fade-in and routine2 the latest fade-out, so that each side can cancel
 * the other. The mute flags are loaded in awake and consulted by play and the vibration methods.
 */
#include "game/audio/AudioAndVibrationManeger.h"

#include <cstdint>
#include <string>

#include "game/ui/UIManeger.h"
#include "platform/audio.h"
#include "platform/engine.h"

AudioAndVibrationManeger* AudioAndVibrationManeger::instance = nullptr;

namespace {
constexpr int64_t kGuardHitPattern[] = {0, 32};
constexpr int64_t kLandingPattern[] = {0, 25};

// Reads one stored switch; a first launch stores "on" at once.
bool loadSwitch(platform::SettingsStore& store, const char* key) {
    // The stored number is the mute flag, 0 for audible and 1 for muted, so a missing key reads as
    // not muted.
    if (!store.hasKey(key)) {
        store.setInt(key, 0);
        store.save();
        return false;
    }
    return store.getInt(key, 0) == 1;
}

void storeSwitch(platform::SettingsStore& store, const char* key, bool isMute) {
    store.setInt(key, isMute ? 1 : 0);
    store.save();
}
}  // namespace

void AudioAndVibrationManeger::awake() {
    if (!instance) instance = this;
    LoadPrefs();
}

void AudioAndVibrationManeger::start() {
    for (Sound& s : _sounds) {
        auto& source = gameObject().addComponent<platform::AudioSource>();
        source.traceName = s.name;  // first, so the recorder names every change
        source.clip = s.clip;
        source.setVolume(s.volume);
        source.pitch = s.pitch;
        source.loop = s.loop;
        // play and stop do nothing for a sound until this pointer is set. The list must not be
        // resized afterwards, because running fades hold references into it.
        s.source = &source;
        if (s.playOnStart) source.play();
    }
}

void AudioAndVibrationManeger::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Where two sounds share a name the first wins; a miss is logged and gives null, which both
// callers check.
Sound* AudioAndVibrationManeger::find(std::string_view soundName) {
    for (Sound& s : _sounds)
        if (s.name == soundName) return &s;
    engine().log().error("Sound with name " + std::string(soundName) + " doesn't exist!");
    return nullptr;
}

void AudioAndVibrationManeger::play(std::string_view soundName) {
    Sound* s = find(soundName);
    if (!s || !s->source) return;  // no player before the first frame
    if (s->audioType == AudioType::Sound) {
        if (_soundMute) return;
        s->source->play();
        return;
    }
    if (_musicMute) return;
    // A fade-out still running on this source would lower the volume while the new routine raises
    // it, and would stop the source at zero.
    if (routine2) stopRoutine(routine2);
    routine1 = startRoutine(playWithLerp(*s));
}

void AudioAndVibrationManeger::stop(std::string_view soundName) {
    Sound* s = find(soundName);
    if (!s || !s->source) return;
    if (s->audioType == AudioType::Sound) {
        s->source->stop();
        return;
    }
    // The fade-in has to end first, since it would keep raising the volume that the fade-out
    // lowers.
    if (routine1) stopRoutine(routine1);
    routine2 = startRoutine(stopWithLerp(*s->source));
}

platform::Routine AudioAndVibrationManeger::playWithLerp(Sound& s) {
    platform::AudioSource& aS = *s.source;
    // Measured once: the steps keep the pace of the frame that started the fade.
    const float wait = _timeOfLerpPlayAndStopMusic * engine().time().deltaTime();
    const float targetVolume = s.volume;
    aS.setVolume(0);
    aS.play();
    bool canlerp = true;
    do {
        // With a target of 0.5 and a step of 0.1 this takes about five rounds; the last one lands
        // on the target exactly instead of passing it.
        aS.setVolume(aS.volume() + _deltaOfLerpToPlayAndStop);
        if (aS.volume() >= targetVolume) {
            canlerp = false;
            aS.setVolume(targetVolume);
        }
        co_await platform::WaitSeconds{wait};
    } while (canlerp);
}

platform::Routine AudioAndVibrationManeger::stopWithLerp(platform::AudioSource& As) {
    const float wait = _timeOfLerpPlayAndStopMusic * engine().time().deltaTime();
    const float targetVolume = 0;
    bool canlerp = true;
    do {
        As.setVolume(As.volume() - _deltaOfLerpToPlayAndStop);
        if (As.volume() <= targetVolume) {
            engine().log().info("uhsfdu");
            canlerp = false;
            // The source is left at volume 0. playWithLerp starts from 0 and climbs back to the
            // sound's own volume, so the next play is heard again.
            As.setVolume(targetVolume);
            As.stop();
        }
        co_await platform::WaitSeconds{wait};
    } while (canlerp);
}

void AudioAndVibrationManeger::SetSoundMute(bool isMute) {
    // Sources already playing are not touched here; the flag counts at the next play.
    _soundMute = isMute;
    storeSwitch(engine().settings(), SOUND_MUTE, isMute);
}

bool AudioAndVibrationManeger::GetSoundMute() const { return _soundMute; }

void AudioAndVibrationManeger::SetMusicMute(bool isMute) {
    _musicMute = isMute;
    storeSwitch(engine().settings(), Music_MUTE, isMute);
}

bool AudioAndVibrationManeger::GetMusicMute() const { return _musicMute; }

void AudioAndVibrationManeger::SetVibrationMute(bool isMute) {
    _vibrationMute = isMute;
    storeSwitch(engine().settings(), VIBRATION_MUTE, isMute);
}

bool AudioAndVibrationManeger::GetVibrationMute() const { return _vibrationMute; }

void AudioAndVibrationManeger::PlayCollidedBallWithFailGuardVibration() {
    if (_vibrationMute) return;
    engine().vibrate(kGuardHitPattern, -1);
}

void AudioAndVibrationManeger::PlayWhenBallWentToStationOrTarget() {
    if (_vibrationMute) return;
    engine().vibrate(kLandingPattern, -1);
}

void AudioAndVibrationManeger::LoadPrefs() {
    platform::SettingsStore& store = engine().settings();
    // Each switch is read, stored if new and shown before the next one.
    _soundMute = loadSwitch(store, SOUND_MUTE);
    // UIManeger may not exist yet when awake runs, so the button updates are guarded; the flags
    // are loaded either way.
    if (UIManeger::instance) UIManeger::instance->changeSoundBtnStatus(_soundMute);
    _musicMute = loadSwitch(store, Music_MUTE);
    if (UIManeger::instance) UIManeger::instance->changeMusicBtnStatus(_musicMute);
    _vibrationMute = loadSwitch(store, VIBRATION_MUTE);
    if (UIManeger::instance) UIManeger::instance->changeVibrationBtnStatus(_vibrationMute);
}

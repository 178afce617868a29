/*
 * Declares the component that other game code reaches through the static instance, which is null
 * before awake and after the owner is destroyed. Requests come in by sound name and are resolved
 * against _sounds.
 */
#pragma once
// The sound catalogue addressed by name, music fades, the stored mute switches and vibration.

#include <string>
#include <string_view>
#include <vector>

#include "game/audio/Sound.h"
#include "platform/routine.h"
#include "platform/scene.h"

class AudioAndVibrationManeger : public platform::Component {
  public:
    static AudioAndVibrationManeger* instance;
    static constexpr const char* SOUND_MUTE = "Sound mute";
    static constexpr const char* Music_MUTE = "Music mute";
    static constexpr const char* VIBRATION_MUTE = "Vibration mute";

    bool _soundMute = false;
    bool _musicMute = false;
    bool _vibrationMute = false;
    std::vector<Sound> _sounds;
    // A multiple of the frame time, not seconds: 2 at 60 frames per second waits about 0.033 s
    // between volume steps.
    float _timeOfLerpPlayAndStopMusic = 0;
    // Volume change per step; it must be above zero for a fade to end.
    float _deltaOfLerpToPlayAndStop = 0;
    // The latest music fade-in, kept so that stop can cancel it.
    platform::RoutineHandle routine1;
    // The latest music fade-out, kept so that play can cancel it.
    platform::RoutineHandle routine2;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void play(std::string_view soundName);
    void stop(std::string_view soundName);
    platform::Routine playWithLerp(Sound& s);
    platform::Routine stopWithLerp(platform::AudioSource& As);

    void SetSoundMute(bool isMute);
    bool GetSoundMute() const;
    void SetMusicMute(bool isMute);
    bool GetMusicMute() const;
    void SetVibrationMute(bool isMute);
    bool GetVibrationMute() const;
    void PlayCollidedBallWithFailGuardVibration();
    void PlayWhenBallWentToStationOrTarget();
    void LoadPrefs();

  private:
    Sound* find(std::string_view soundName);
};

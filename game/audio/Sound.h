/*
 * Pairs a sound's settings with its player: source stays null until
 * AudioAndVibrationManeger::start creates the player and copies the settings into it.
 */
#pragma once
// One entry of the sound catalogue.

#include <string>

#include "game/audio/AudioType.h"

namespace platform {
struct AudioClip;
class AudioSource;
}  // namespace platform

struct Sound {
    std::string name;
    AudioType audioType = AudioType::Music;
    const platform::AudioClip* clip = nullptr;
    platform::AudioSource* source = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnStart = false;
};

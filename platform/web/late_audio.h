#pragma once
// The page's sound device while its clips are still being made (see LateClips).

#include <vector>

#include "platform/audio.h"

namespace platform {

// The device the game plays through while its clips are still being made: a looping clip
// (the music) asked for before it exists is held, and starts once it is made. Everything
// else goes straight through. The device itself opens after the first frame (a Web Audio
// context is slow to make); until then the loops are held and other sounds are dropped.
class LateClips : public AudioDevice {
  public:
    LateClips() { held_.reserve(8); }

    // The device is open (null: no Web Audio, so silence); the loops whose clips are made
    // start.
    void open(AudioDevice* device) {
        device_ = device ? device : &quiet_;
        for (Held& h : held_)
            if (h.clip && !h.clip->samples.empty() && !h.voice)
                h.voice = device_->play(h.clip, h.volume, h.pitch, true);
    }

    Voice play(const AudioClip* clip, float volume, float pitch, bool loop) override {
        if (device_ && (!clip || !clip->samples.empty() || !loop))
            return device_->play(clip, volume, pitch, loop);
        if (!loop) return 0;
        held_.push_back({kHeld | next_++, 0, clip, volume, pitch});
        return held_.back().id;
    }
    void stop(Voice voice) override {
        if (Held* h = find(voice)) {
            if (h->voice) device_->stop(h->voice);
            *h = held_.back();
            held_.pop_back();
            return;
        }
        if (device_) device_->stop(voice);
    }
    void setVolume(Voice voice, float volume) override {
        if (Held* h = find(voice)) {
            h->volume = volume;
            voice = h->voice;
            if (!voice) return;
        }
        if (device_) device_->setVolume(voice, volume);
    }
    void setPitch(Voice voice, float pitch) override {
        if (Held* h = find(voice)) {
            h->pitch = pitch;
            voice = h->voice;
            if (!voice) return;
        }
        if (device_) device_->setPitch(voice, pitch);
    }
    bool isPlaying(Voice voice) const override {
        for (const Held& h : held_)
            if (h.id == voice) return !h.voice || device_->isPlaying(h.voice);
        return device_ && device_->isPlaying(voice);
    }
    void update(float dt) override {
        if (device_) device_->update(dt);
    }

    // The clip's samples are in: what waited for it starts.
    void ready(const AudioClip& clip) {
        if (!device_) return;  // started when the device opens
        for (Held& h : held_)
            if (h.clip == &clip && !h.voice)
                h.voice = device_->play(&clip, h.volume, h.pitch, true);
    }

  private:
    static constexpr Voice kHeld = 0x80000000u;
    struct Held {
        Voice id, voice;  // voice: the device's, once started
        const AudioClip* clip;
        float volume, pitch;
    };
    Held* find(Voice voice) {
        if (!(voice & kHeld)) return nullptr;
        for (Held& h : held_)
            if (h.id == voice) return &h;
        return nullptr;
    }

    AudioDevice* device_ = nullptr;
    NullAudioDevice quiet_;
    std::vector<Held> held_;
    Voice next_ = 1;
};

}  // namespace platform

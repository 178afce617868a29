#pragma once
// Sound clips, the device they play on, and the audio source component.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/scene.h"

namespace platform {

class Engine;

// Decoded sound: interleaved float samples in -1..1.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;  // 1 or 2
    std::vector<float> samples;

    size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    }
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0;
    }

    // For synthesized sounds. Channels outside 1..2 are taken as mono.
    static AudioClip fromSamples(std::string name, int sampleRate, int channels,
                                 std::vector<float> samples);
};

// PCM 16-bit or float 32-bit, mono or stereo. Problems go to `issues` under the path.
std::optional<AudioClip> loadWav(const std::string& path, DataIssues& issues);
// Ogg Vorbis, mono or stereo.
std::optional<AudioClip> loadOgg(const std::string& path, DataIssues& issues);

// The sound output of a backend.
class AudioDevice {
  public:
    using Voice = uint32_t;  // 0: no voice
    virtual ~AudioDevice() = default;
    // Starts a clip (it may be null headless). Returns 0 when nothing could be started.
    virtual Voice play(const AudioClip* clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(Voice voice) = 0;
    virtual void setVolume(Voice voice, float volume) = 0;
    virtual void setPitch(Voice voice, float pitch) = 0;
    virtual bool isPlaying(Voice voice) const = 0;
    // Called every frame with the real time passed.
    virtual void update(float dt) = 0;
};

// Plays nothing. A voice plays until stopped or, with a clip and no loop, until its duration
// has passed in update time.
class NullAudioDevice : public AudioDevice {
  public:
    NullAudioDevice();
    Voice play(const AudioClip* clip, float volume, float pitch, bool loop) override;
    void stop(Voice voice) override;
    void setVolume(Voice voice, float volume) override;
    void setPitch(Voice voice, float pitch) override;
    bool isPlaying(Voice voice) const override { return find(voice) != nullptr; }
    void update(float dt) override;

    // For tests: what a playing voice was given (-1 when it is not playing).
    float volumeOf(Voice voice) const;
    float pitchOf(Voice voice) const;
    int playingCount() const { return playing_; }
    Voice lastVoice() const { return last_; }

  private:
    // A voice is (generation << 10) | (slot + 1): a stopped voice's id never matches a reused slot.
    static constexpr uint32_t kSlotBits = 10;
    static constexpr size_t kMaxSlots = (1u << kSlotBits) - 1;
    struct Slot {
        Voice id = 0;  // 0: free
        uint32_t generation = 0;
        bool timed = false;  // ends by itself (a clip without loop)
        float remaining = 0;
        float volume = 1, pitch = 1;
    };
    const Slot* find(Voice voice) const;
    Slot* find(Voice voice) {
        return const_cast<Slot*>(static_cast<const NullAudioDevice*>(this)->find(voice));
    }
    void release(Slot& slot);
    std::vector<Slot> slots_;
    int playing_ = 0;
    Voice last_ = 0;
};

// Plays a clip on the engine's audio device. Several may live on one object.
class AudioSource : public Component {
  public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);  // a copy starts silent

    const AudioClip* clip = nullptr;
    float pitch = 1;  // followed while playing
    bool loop = false;
    std::string traceName;  // the sound's catalogue name, for the recorder

    float volume() const { return volume_; }
    void setVolume(float volume);  // clamped to 0..1
    // From the beginning, also when already playing. Ignored until the source is enabled in
    // the running scene, and on a disabled or inactive object.
    void play();
    void stop();
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class AudioSystem;
    void silence();

    float volume_ = 1;
    float sentPitch_ = 1;
    AudioDevice::Voice voice_ = 0;
    bool registered_ = false;
};

class AudioSystem {
  public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Moves the device on by the frame's real time and follows pitch changes.
    void update();

    AudioDevice& device();
    const std::vector<AudioSource*>& sources() const { return sources_; }
    // Quiets every playing source at the device (something else sounds in the game's place for
    // a while), then gives each its own volume back; the sources themselves are unchanged.
    void hush(bool quiet);

  private:
    friend class AudioSource;
    void add(AudioSource& source);
    void remove(AudioSource& source);

    Engine* engine_;
    std::vector<AudioSource*> sources_;
};

}  // namespace platform

#pragma once
// Sound output through OpenAL 1.1 (OpenAL Soft on the desktop, the browser's through Emscripten).
//
// A fixed pool of sources; each clip is uploaded once as 16-bit PCM and kept, keyed by the
// clip's address (a clip whose samples were replaced is uploaded again). Voice ids stay valid:
// a stopped or finished voice simply stops playing, and its id never matches a later voice.
// When every source is busy, the oldest voice that does not loop gives way.
//
// OpenAL has one current context per process: open one device at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

namespace platform {

class OpenALAudioDevice : public AudioDevice {
  public:
    static constexpr int kDefaultSources = 24;

    // The default output device, or null with one line in `warning` saying why (the game then
    // runs silently on a NullAudioDevice). Without a sound card, ALSOFT_DRIVERS=null selects
    // OpenAL Soft's null output.
    static std::unique_ptr<OpenALAudioDevice> open(std::string& warning,
                                                   int sources = kDefaultSources);
    ~OpenALAudioDevice() override;
    OpenALAudioDevice(const OpenALAudioDevice&) = delete;
    OpenALAudioDevice& operator=(const OpenALAudioDevice&) = delete;

    // A null or empty clip starts nothing (0).
    Voice play(const AudioClip* clip, float volume, float pitch, bool loop) override;
    void stop(Voice voice) override;
    void setVolume(Voice voice, float volume) override;
    void setPitch(Voice voice, float pitch) override;
    bool isPlaying(Voice voice) const override;
    void update(float dt) override;

    // Uploads a clip ahead of its first play, so that play does no conversion.
    bool preload(const AudioClip& clip);

    int sourceCount() const { return static_cast<int>(slots_.size()); }
    size_t bufferCount() const { return buffers_.size(); }
    int playingCount() const;
    // Name of the device opened, as OpenAL reports it.
    const std::string& deviceName() const { return deviceName_; }

  private:
    OpenALAudioDevice() = default;
    // A voice is (generation << kSlotBits) | (slot + 1).
    static constexpr uint32_t kSlotBits = 8;
    static constexpr int kMaxSources = (1 << kSlotBits) - 1;

    struct Slot {
        unsigned source = 0;
        Voice id = 0;  // 0: idle
        uint32_t generation = 0;
        bool loop = false;
        uint64_t startedAt = 0;  // play order, for stealing
        unsigned buffer = 0;
    };
    struct Buffer {
        unsigned id = 0;
        const float* data = nullptr;  // what was uploaded, to notice a replaced clip
        size_t count = 0;
        int rate = 0, channels = 0;
    };

    const Slot* find(Voice voice) const;
    Slot* find(Voice voice) {
        return const_cast<Slot*>(static_cast<const OpenALAudioDevice*>(this)->find(voice));
    }
    bool sourcePlaying(const Slot& slot) const;
    const Buffer* upload(const AudioClip& clip);
    void release(Slot& slot);

    // ALCdevice* and ALCcontext*, kept opaque: their struct names differ between OpenAL builds.
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::string deviceName_;
    std::vector<Slot> slots_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<int16_t> pcm_;  // conversion buffer, reused
    uint64_t plays_ = 0;
};

}  // namespace platform

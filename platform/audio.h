#pragma once
// Audio players and the device they play on. (Stub: filled in by the audio work.)

namespace platform {

class Engine;

// The sound output of a backend.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
};

class NullAudioDevice : public AudioDevice {};

class AudioSystem {
  public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    void update();

  private:
    Engine* engine_;
};

}  // namespace platform

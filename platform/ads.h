#pragma once
// The advertising SDK interface and the local simulated ad network. (Stub.)

namespace platform {

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    // Raises the events that became due, on the calling (main) thread, between frames.
    virtual void pumpEvents() = 0;
};

class SimulatedAdNetwork : public AdNetwork {
  public:
    void pumpEvents() override {}
};

}  // namespace platform

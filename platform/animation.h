#pragma once
// Animation controllers and clips. (Stub: filled in by the animation work.)

namespace platform {

class Engine;

class AnimationSystem {
  public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    // Advances every animator: scaled ones by dt, unscaled ones by unscaledDt.
    void update(float dt, float unscaledDt);

  private:
    Engine* engine_;
};

}  // namespace platform

#pragma once
// Particle emitters and trails. (Stub: filled in by the particles work.)

namespace platform {

class Engine;

class ParticleSystems {
  public:
    explicit ParticleSystems(Engine& engine);
    ~ParticleSystems();
    void update(float dt);

  private:
    Engine* engine_;
};

}  // namespace platform

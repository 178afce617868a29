#include "platform/particles.h"

namespace platform {

ParticleSystems::ParticleSystems(Engine& engine) : engine_(&engine) {}
ParticleSystems::~ParticleSystems() = default;
void ParticleSystems::update(float) {}

}  // namespace platform

#include "platform/audio.h"

namespace platform {

AudioSystem::AudioSystem(Engine& engine) : engine_(&engine) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::update() {}

}  // namespace platform

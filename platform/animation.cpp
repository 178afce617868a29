#include "platform/animation.h"

namespace platform {

AnimationSystem::AnimationSystem(Engine& engine) : engine_(&engine) {}
AnimationSystem::~AnimationSystem() = default;
void AnimationSystem::update(float, float) {}

}  // namespace platform

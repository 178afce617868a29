#include "platform/ui.h"

namespace platform {

UISystem::UISystem(Engine& engine) : engine_(&engine) {}
UISystem::~UISystem() = default;
void UISystem::processInput() {}

}  // namespace platform

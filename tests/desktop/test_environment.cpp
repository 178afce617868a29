// Holds GLFW, and so the display connection, for the whole run and never lets go: an X server
// resets when its last client leaves (connections made meanwhile fail), and the GL driver stays
// loaded until exit, so the leak checker does not take its globals for leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/desktop/glfw_window.h"

namespace {

class GlfwEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string error;
        if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) platform::acquireGlfw(error);
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GlfwEnvironment);

}  // namespace

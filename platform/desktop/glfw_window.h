#pragma once
// GLFW set-up shared by the window and the offscreen screenshots.

#include <string>

struct GLFWwindow;

namespace platform {

// GLFW stays initialised while anyone holds it.
bool acquireGlfw(std::string& error);
void releaseGlfw();

// A window with an OpenGL ES 2.0 context, made current. Tries the platform's usual context API
// first, then EGL. Null with the reason in `error` when neither works.
GLFWwindow* createGlesWindow(int width, int height, const char* title, bool visible,
                             std::string& error);

}  // namespace platform

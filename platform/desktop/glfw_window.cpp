/*
 * Counts the holders of GLFW, so the first acquire starts the library and the last release ends
 * it. Each successful acquire needs one release, and windows are created in between. GLFW reports
 * failures through a callback, which leaves its text in lastError for the functions here to put in
 * their messages.
 */
#include "platform/desktop/glfw_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace platform {

namespace {

int holders = 0;
std::string lastError;

void onGlfwError(int code, const char* description) {
    lastError = std::to_string(code) + ": " + (description ? description : "unknown error");
}

}  // namespace

bool acquireGlfw(std::string& error) {
    if (holders > 0) {
        ++holders;
        return true;
    }
    glfwSetErrorCallback(onGlfwError);
    lastError.clear();
    if (!glfwInit()) {
        // A failed start leaves holders at 0, so the caller has nothing to release and a later
        // acquire tries again.
        error = "GLFW cannot start (no display?): " + lastError;
        return false;
    }
    holders = 1;
    return true;
}

void releaseGlfw() {
    if (holders > 0 && --holders == 0) glfwTerminate();
}

GLFWwindow* createGlesWindow(int width, int height, const char* title, bool visible,
                             std::string& error) {
    std::string tried;
    for (int api : {GLFW_NATIVE_CONTEXT_API, GLFW_EGL_CONTEXT_API}) {
        // Hints persist from one window to the next, so each attempt starts from the defaults.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, api);
        glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        glfwWindowHint(GLFW_DEPTH_BITS, 0);
        glfwWindowHint(GLFW_STENCIL_BITS, 0);
        lastError.clear();
        if (GLFWwindow* w = glfwCreateWindow(width, height, title, nullptr, nullptr)) {
            glfwMakeContextCurrent(w);
            return w;
        }
        tried += (api == GLFW_EGL_CONTEXT_API ? "; EGL: " : "native: ") + lastError;
    }
    error = "no OpenGL ES 2.0 context (" + tried + ")";
    return nullptr;
}

}  // namespace platform

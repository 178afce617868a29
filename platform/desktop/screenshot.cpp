/*
 * Draws a frame into a texture of the requested size and brings the pixels back to memory or to a
 * PNG. An OffscreenTarget must be opened first; then render() draws a list and readPixels()
 * fetches the result. renderFramePixels() goes the whole way with a target of its own: it builds
 * the engine's draw list at the requested size, adds the overlay if there is one, and draws. The
 * target leaves its own context current, and the earlier one returns when the target is destroyed.
 */
#include "platform/desktop/screenshot.h"

#define GLFW_INCLUDE_NONE
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "platform/adscreen/ad_overlay.h"
#include "platform/adscreen/ad_screen.h"
#include "platform/desktop/glfw_window.h"
#include "platform/draw.h"
#include "platform/engine.h"
#include "platform/gl/frame.h"
#include "platform/gl/renderer.h"
#include "platform/ui.h"

namespace platform {

struct OffscreenTarget::Gl {
    GLFWwindow* previous = nullptr;  // the context current before, put back at the end
    GLFWwindow* window = nullptr;
    bool glfwHeld = false;
    GLuint fbo = 0, texture = 0;
    Renderer renderer;

    // Also cleans up after an open() that failed halfway, so each handle is tested first. GL
    // objects can be deleted only while their context is current, and the window has to go before
    // releaseGlfw(), which may shut GLFW down.
    ~Gl() {
        if (window) {
            glfwMakeContextCurrent(window);
            renderer.release();
            if (fbo) glDeleteFramebuffers(1, &fbo);
            if (texture) glDeleteTextures(1, &texture);
            glfwDestroyWindow(window);
        }
        if (glfwHeld) releaseGlfw();
        if (previous) glfwMakeContextCurrent(previous);
    }
};

OffscreenTarget::OffscreenTarget() = default;
OffscreenTarget::~OffscreenTarget() = default;

// Needs a successful open() first, since gl_ is null until then.
Renderer& OffscreenTarget::renderer() { return gl_->renderer; }

bool OffscreenTarget::open(int width, int height, std::string& error) {
    // Dropping the old target first puts its previous context back, so the lookup below finds the
    // caller's context and not one about to be destroyed.
    gl_.reset();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) {
        error = "picture size must be positive, not " + std::to_string(width) + "x" +
                std::to_string(height);
        return false;
    }
    // Held locally until everything has succeeded: an early return destroys it, which undoes the
    // partial set-up and leaves gl_ null.
    auto gl = std::make_unique<Gl>();
    gl->previous = glfwGetCurrentContext();
    if (!acquireGlfw(error)) return false;
    gl->glfwHeld = true;
    // The window only supplies a context, so its size does not matter; the picture's size is that
    // of the texture.
    gl->window = createGlesWindow(16, 16, "Ringshot offscreen", false, error);
    if (!gl->window) return false;

    GLint maxTexture = 0, maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (width > maxTexture || height > maxTexture || width > maxViewport[0] ||
        height > maxViewport[1]) {
        error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                " is larger than the GPU allows (" + std::to_string(maxTexture) + ")";
        return false;
    }
    glGenTextures(1, &gl->texture);
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    // In ES 2.0 a texture whose sides are not powers of two is complete only with clamped edges
    // and a filter without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &gl->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->texture, 0);
    if (GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        status != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer is incomplete (status " + std::to_string(status) + ")";
        return false;
    }
    if (!gl->renderer.init(error)) return false;
    gl_ = std::move(gl);
    width_ = width;
    height_ = height;
    return true;
}

void OffscreenTarget::render(const DrawList& list) {
    if (!gl_) return;
    glfwMakeContextCurrent(gl_->window);
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->fbo);
    gl_->renderer.render(list, width_, height_);
}

bool OffscreenTarget::readPixels(std::vector<uint8_t>& rgba, std::string& error) {
    if (!gl_) {
        error = "the offscreen picture is not open";
        return false;
    }
    glfwMakeContextCurrent(gl_->window);
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->fbo);
    const size_t row = static_cast<size_t>(width_) * 4;
    rgba.resize(row * static_cast<size_t>(height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL keeps an error until it is asked for, so this also catches one raised by the earlier
    // drawing.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while drawing offscreen";
        return false;
    }
    // GL reads from the bottom row up.
    std::vector<uint8_t> swap(row);
    // Row y trades places with row height - 1 - y. With 5 rows, 0 and 4 swap, 1 and 3 swap, and 2
    // stays.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &rgba[static_cast<size_t>(height_ - 1 - y) * row];
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool renderFramePixels(Engine& engine, int width, int height, std::vector<uint8_t>& rgba,
                       std::string& error, AdOverlay* overlay) {
    OffscreenTarget target;
    if (!target.open(width, height, error)) return false;
    registerFontAtlases(engine, target.renderer());
    target.renderer().setLog(&engine.log());

    const Vec2 screen = engine.screenSize();
    const Vec2 size{static_cast<float>(width), static_cast<float>(height)};
    // The list takes its positions at the picture's size, so the size must change before the list
    // is built and can be restored before it is drawn.
    engine.setScreenSize(size);
    DrawList list;
    buildFrameDrawList(engine, list);
    if (overlay) {
        target.renderer().setDistanceRange(overlay->screen().shapes(),
                                           AdScreen::kShapeDistanceRange);
        overlay->setScreenSize(size);
        overlay->draw(list);
    }
    engine.setScreenSize(screen);
    engine.ui().layout();  // hit tests follow the real screen again

    target.render(list);
    return target.readPixels(rgba, error);
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    // The PNG writer gets a bare pointer and cannot check its length. A 2x2 picture needs 16
    // bytes; a longer buffer passes and its extra bytes are ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error =
            "no pixels for a " + std::to_string(width) + "x" + std::to_string(height) + " picture";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool renderScreenshot(Engine& engine, int width, int height, const std::string& pngPath,
                      std::string& error, AdOverlay* overlay) {
    std::vector<uint8_t> rgba;
    return renderFramePixels(engine, width, height, rgba, error, overlay) &&
           writePng(pngPath, width, height, rgba, error);
}

}  // namespace platform

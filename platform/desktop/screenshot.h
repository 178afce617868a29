#pragma once
// Offscreen drawing: a hidden window's GL context draws into a framebuffer object of the
// requested size, and the pixels are read back or written as PNG. Works under Xvfb.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;
class Renderer;
class AdOverlay;
struct DrawList;

// A picture of width x height pixels with its own GL context and renderer.
class OffscreenTarget {
  public:
    OffscreenTarget();
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool open(int width, int height, std::string& error);
    int width() const { return width_; }
    int height() const { return height_; }
    Renderer& renderer();

    // Draws the list into the picture (the target's context becomes current).
    void render(const DrawList& list);
    // The picture, row 0 at the top, alpha forced opaque.
    bool readPixels(std::vector<uint8_t>& rgba, std::string& error);

  private:
    struct Gl;
    std::unique_ptr<Gl> gl_;
    int width_ = 0, height_ = 0;
};

// Lays the frame out for a width x height screen, draws it and reads it back (row 0 at the
// top, opaque), with the test ad on screen over it when an overlay is given. The engine's
// screen size is put back afterwards. The caller advances the engine first.
bool renderFramePixels(Engine& engine, int width, int height, std::vector<uint8_t>& rgba,
                       std::string& error, AdOverlay* overlay = nullptr);

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

// renderFramePixels into a PNG file.
bool renderScreenshot(Engine& engine, int width, int height, const std::string& pngPath,
                      std::string& error, AdOverlay* overlay = nullptr);

}  // namespace platform

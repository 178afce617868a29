#pragma once
// Draws a DrawList with OpenGL ES 2.0 (the same calls work on WebGL 1).
//
// World quads go through an orthographic view of viewCenter / viewHalfExtents, then UI quads in
// screen pixels over them. Quads are drawn in list order, batched into one draw call per run of
// the same texture and material. Textures are uploaded on first use and again when their version
// changes. Blending is premultiplied; quad colours arrive straight and are premultiplied in the
// shader.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw.h"

namespace platform {

class Log;
struct Texture;

class Renderer {
  public:
    Renderer();
    // Frees the GL objects; the context they were made in must be current.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the programs and makes the buffers in the current context.
    bool init(std::string& error);
    bool ready() const { return spriteProgram_.id != 0; }
    // Frees the GL objects now (the context must be current); init() may follow.
    void release();

    // Clears and draws the list into the bound framebuffer, viewport (0, 0, width, height).
    void render(const DrawList& list, int framebufferWidth, int framebufferHeight);

    // The atlas's distance spread: atlas pixels over which the stored distance goes from 0 to 1
    // (0.5 on the edge), read from the atlas's alpha. For stb_truetype's SDF with on-edge 128
    // and pixel_dist_scale 128 / padding that is 2 x padding. Sets how wide text edges are
    // smoothed: one screen pixel.
    void setDistanceRange(const Texture& atlas, float range);
    static constexpr float kDefaultDistanceRange = 4;

    // Problems with textures are reported here once per texture (default: standard error).
    void setLog(Log* log) { log_ = log; }

    int lastDrawCalls() const { return drawCalls_; }
    int lastQuadCount() const { return quads_; }
    // Texture uploads since init (first uses and re-uploads).
    uint32_t textureUploads() const { return uploads_; }
    size_t cachedTextures() const { return textures_.size(); }

    // Quads per vertex-buffer fill: 16-bit indices reach 65536 vertices.
    static constexpr int kQuadsPerBatch = 16384;

  private:
    struct Program {
        unsigned id = 0;
        int transform = -1;
        int texture = -1;
    };
    struct CachedTexture {
        unsigned name = 0;  // 0: not uploaded yet
        uint32_t version = 0;
        int width = 0, height = 0;
        float distanceRange = kDefaultDistanceRange;
        bool unusable = false;  // bad pixel data: drawn as plain colour
    };
    struct Vertex {
        float x, y;
        float u, v;
        uint8_t r, g, b, a;
        float edge;  // text: half the smoothing width, in distance units
    };
    struct Run {
        unsigned texture;
        DrawMaterial material;
        uint32_t first, count;  // quads
    };

    bool buildProgram(Program& p, const char* fragment, std::string& error);
    static uint64_t keyOf(const Texture& texture);
    const CachedTexture& prepare(const Texture* texture);
    void upload(const Texture& texture, CachedTexture& entry);
    void drawPass(const std::vector<DrawQuad>& quads, const float transform[4]);

    Program spriteProgram_, textProgram_;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0;
    unsigned white_ = 0;
    int maxTextureSize_ = 0;
    CachedTexture whiteEntry_;
    // By Texture::id; a texture left without an id is known by its address.
    std::unordered_map<uint64_t, CachedTexture> textures_;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    Log* log_ = nullptr;
    int drawCalls_ = 0;
    int quads_ = 0;
    uint32_t uploads_ = 0;
};

}  // namespace platform

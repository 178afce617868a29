/*
 * Draws a DrawList with OpenGL ES 2, first the world and then the UI on top, as textured quads in
 * batches. init() builds the programs, buffers and a white texture; until then render() can only
 * clear. Textures are uploaded when a quad first uses them and again when their version changes.
 * Each pass turns its quads into vertices and runs, then draws the runs in list order. Calls that
 * touch GL need the context that owns these objects to be current.
 */
#include "platform/gl/renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/services.h"
#include "platform/sprite.h"

namespace platform {

namespace {

// buildProgram() binds these locations and render() and drawPass() use them, so one set of numbers
// serves both programs.
enum Attribute : GLuint { kPosition = 0, kUv = 1, kColor = 2, kEdge = 3 };

// clip = position * transform.xy + transform.zw. Colours arrive straight and leave
// premultiplied, to match the premultiplied textures and the blend.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute float a_edge;
uniform vec4 u_transform;
varying vec2 v_uv;
varying vec4 v_color;
varying float v_edge;
void main() {
    v_uv = a_uv;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_edge = a_edge;
    gl_Position = vec4(a_position * u_transform.xy + u_transform.zw, 0.0, 1.0);
}
)";

// Texture and colour are both premultiplied, so their plain product is premultiplied too.
const char* kSpriteShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// The atlas stores the distance to the glyph's outline in alpha, 0.5 on the outline.
const char* kTextShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
varying float v_edge;
void main() {
    float d = texture2D(u_texture, v_uv).a;
    gl_FragColor = v_color * smoothstep(0.5 - v_edge, 0.5 + v_edge, d);
}
)";

// Returns 0 on failure, with the driver's log in error; the shader object is already deleted then.
GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
}

// Clamping keeps the cast in range and the added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 =
// 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() { release(); }

// Writes to p only after a successful link, so a failure leaves no half-made program for release()
// to find.
bool Renderer::buildProgram(Program& p, const char* fragment, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    // Both programs share one vertex layout, so the attribute setup serves either.
    glBindAttribLocation(id, kPosition, "a_position");
    glBindAttribLocation(id, kUv, "a_uv");
    glBindAttribLocation(id, kColor, "a_color");
    glBindAttribLocation(id, kEdge, "a_edge");
    // Attribute bindings take effect at link time, so they must come before this call.
    glLinkProgram(id);
    // An attached shader is only marked for deletion here and goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(id);
        return false;
    }
    p.id = id;
    p.transform = glGetUniformLocation(id, "u_transform");
    p.texture = glGetUniformLocation(id, "u_texture");
    // glUniform calls act on the program in use. The sampler value stays with the program, so unit
    // 0 is set once and matches the GL_TEXTURE0 chosen in render().
    glUseProgram(id);
    glUniform1i(p.texture, 0);
    return true;
}

// Can be called again: it releases the earlier objects first. After a failure everything built so
// far is released as well.
bool Renderer::init(std::string& error) {
    release();
    if (!buildProgram(spriteProgram_, kSpriteShader, error) ||
        !buildProgram(textProgram_, kTextShader, error)) {
        release();
        return false;
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

    // Every batch uses the same quads-to-triangles pattern: one static index buffer.
    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerBatch) * 6);
    // Each quad is two triangles over its four corners: quad 1 uses vertices 4, 5, 6 and 4, 6, 7.
    // Indices are 16 bits wide, so a batch must not need more than 65536 vertices.
    for (int q = 0; q < kQuadsPerBatch; ++q) {
        const auto v = static_cast<uint16_t>(q * 4);
        uint16_t* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = v;
        i[1] = static_cast<uint16_t>(v + 1);
        i[2] = static_cast<uint16_t>(v + 2);
        i[3] = v;
        i[4] = static_cast<uint16_t>(v + 2);
        i[5] = static_cast<uint16_t>(v + 3);
    }
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vertexBuffer_);

    const uint8_t white[4] = {255, 255, 255, 255};
    // Quads without a texture sample this white pixel, so the sprite shader yields their plain
    // colour. The filter must be set because the default one expects mipmaps, and without them the
    // texture would be incomplete.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    whiteEntry_ = {};
    whiteEntry_.name = white_;
    whiteEntry_.width = whiteEntry_.height = 1;

    vertices_.reserve(static_cast<size_t>(kQuadsPerBatch) * 4);
    runs_.reserve(256);
    uploads_ = 0;
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "GL error 0x%04x while setting up", e);
        error = text;
        release();
        return false;
    }
    return true;
}

// Returns before any GL call when nothing was created, so a renderer that was never initialised
// can be destroyed without a context.
void Renderer::release() {
    if (!spriteProgram_.id && !textProgram_.id && !vertexBuffer_ && !indexBuffer_ && !white_)
        return;
    // Entries stay, with their distance ranges, to be uploaded again after init().
    for (auto& [key, t] : textures_) {
        if (t.name) glDeleteTextures(1, &t.name);
        // With name 0 and the unusable mark cleared, the next prepare() uploads the texture again.
        t = CachedTexture{0, 0, 0, 0, t.distanceRange, false};
    }
    if (white_) glDeleteTextures(1, &white_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    if (spriteProgram_.id) glDeleteProgram(spriteProgram_.id);
    if (textProgram_.id) glDeleteProgram(textProgram_.id);
    // Zeroed handles make a second release() do nothing.
    white_ = vertexBuffer_ = indexBuffer_ = 0;
    spriteProgram_ = textProgram_ = {};
    whiteEntry_ = {};
}

// Textures without an id are known by their address, with the top bit set to keep them apart from
// ids below 2^63. Such a texture must stay at one address to keep its cache entry.
uint64_t Renderer::keyOf(const Texture& texture) {
    if (texture.id) return texture.id;
    return (uint64_t{1} << 63) | static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&texture));
}

// May run before the atlas is uploaded, since it only creates or updates the cache entry. The
// range must stay above 0 because drawPass() divides by it.
void Renderer::setDistanceRange(const Texture& atlas, float range) {
    textures_[keyOf(atlas)].distanceRange = range > 0 ? range : kDefaultDistanceRange;
}

// Uploads on a new version, or when there is no GL texture yet and the pixels are not known to be
// bad. Null and unusable textures both yield the white entry.
const Renderer::CachedTexture& Renderer::prepare(const Texture* texture) {
    if (!texture) return whiteEntry_;
    CachedTexture& entry = textures_[keyOf(*texture)];
    // A bad texture is tried again once its pixels change.
    if (entry.version != texture->version || (!entry.name && !entry.unusable))
        upload(*texture, entry);
    return entry.unusable ? whiteEntry_ : entry;
}

void Renderer::upload(const Texture& texture, CachedTexture& entry) {
    // Recorded before the checks, so a bad texture is not tried again for each quad that uses it.
    entry.version = texture.version;
    const int w = texture.width, h = texture.height;
    const char* problem = nullptr;
    if (w <= 0 || h <= 0)
        problem = "has no size";
    else if (w > maxTextureSize_ || h > maxTextureSize_)
        problem = "is larger than the GPU allows";
    else if (texture.rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        problem = "has fewer pixels than its size";
    if (problem) {
        // Warns only when the texture turns bad; later versions that are still bad stay quiet.
        if (!entry.unusable) {
            std::string message = "texture '" + texture.name + "' " + problem + " (" +
                                  std::to_string(w) + "x" + std::to_string(h) + ", " +
                                  std::to_string(texture.rgba.size()) +
                                  " bytes); drawn as plain colour";
            if (log_)
                log_->warning(message);
            else
                std::fprintf(stderr, "warning: %s\n", message.c_str());
        }
        entry.unusable = true;
        return;
    }
    entry.unusable = false;
    const bool fresh = entry.name == 0;
    if (fresh) {
        // ES 2 samples textures whose sides are not powers of two only with clamped edges and a
        // filter without mipmaps, so these settings are needed for arbitrary sizes.
        glGenTextures(1, &entry.name);
        glBindTexture(GL_TEXTURE_2D, entry.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, entry.name);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row 0 is the top row; uv y grows downward from it, so the rows go in as they are.
    if (!fresh && entry.width == w && entry.height == h)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.rgba.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture.rgba.data());
    // The stored size tells the next upload whether it can overwrite the existing storage or must
    // allocate anew.
    entry.width = w;
    entry.height = h;
    ++uploads_;
}

void Renderer::render(const DrawList& list, int framebufferWidth, int framebufferHeight) {
    drawCalls_ = 0;
    quads_ = 0;
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    const Color& c = list.clearColor;
    // Premultiplied like everything else written to the framebuffer.
    glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!ready()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The source colour already contains its alpha, so it is added whole and the background is
    // scaled by 1 - alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kUv);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kEdge);

    const Vec2 half = list.viewHalfExtents;
    if (half.x > 0 && half.y > 0) {
        // Gives clip = (position - center) / half. With center 3 and half 5, x = 8 maps to 8/5 -
        // 3/5 = 1, the right edge. The test above prevents a division by zero.
        const float world[4] = {1 / half.x, 1 / half.y, -list.viewCenter.x / half.x,
                                -list.viewCenter.y / half.y};
        drawPass(list.world, world);
    }
    const Vec2 canvas = list.canvasSize;
    if (canvas.x > 0 && canvas.y > 0) {
        // Maps 0..canvas to -1..1 from the lower-left corner: on a width of 1080, x = 0 gives -1,
        // 540 gives 0 and 1080 gives 1.
        const float ui[4] = {2 / canvas.x, 2 / canvas.y, -1, -1};
        drawPass(list.ui, ui);
    }
}

// Builds the vertices and runs for all quads first, then draws batch by batch. Only neighbouring
// quads are merged, so the list order, and with it what covers what, is kept.
void Renderer::drawPass(const std::vector<DrawQuad>& quads, const float transform[4]) {
    if (quads.empty()) return;
    const size_t n = quads.size();
    vertices_.resize(n * 4);
    runs_.clear();

    // Vertices for the whole pass, and the runs of one texture and material.
    const Texture* lastTexture = nullptr;
    const CachedTexture* entry = &whiteEntry_;
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        const DrawQuad& q = quads[i];
        // Neighbours often share a texture, and this saves them the cache lookup.
        if (first || q.texture != lastTexture) {
            entry = &prepare(q.texture);
            lastTexture = q.texture;
        }
        first = false;
        // Compares GL names rather than Texture pointers, so untextured quads and quads with
        // unusable textures fall into one white run.
        if (runs_.empty() || runs_.back().texture != entry->name ||
            runs_.back().material != q.material)
            runs_.push_back({entry->name, q.material, static_cast<uint32_t>(i), 0});
        ++runs_.back().count;

        // Half a screen pixel of smoothing either side of the outline.
        float edge = 0;
        // A softness of 1 and a range of 4 give 0.125, so the shader blends from 0.375 to 0.625.
        // The lower bound keeps the two smoothstep limits apart, as equal ones are undefined; the
        // upper one keeps them within 0..1.
        if (q.material == DrawMaterial::SdfText)
            edge = std::clamp(0.5f * q.sdfSoftness / entry->distanceRange, 1e-3f, 0.5f);
        const uint8_t r = toByte(q.color.r), g = toByte(q.color.g), b = toByte(q.color.b),
                      a = toByte(q.color.a);
        Vertex* v = &vertices_[i * 4];
        for (int k = 0; k < 4; ++k)
            v[k] = {q.pos[k].x, q.pos[k].y, q.uv[k].x, q.uv[k].y, r, g, b, a, edge};
    }
    quads_ += static_cast<int>(n);

    // Uniforms belong to a program, so each one needs the transform of this pass.
    for (const Program* p : {&spriteProgram_, &textProgram_}) {
        glUseProgram(p->id);
        glUniform4f(p->transform, transform[0], transform[1], transform[2], transform[3]);
    }
    // Zero forces the first run to bind both: the loop above left the text program in use, and
    // prepare() may have left any texture bound.
    unsigned boundProgram = 0, boundTexture = 0;

    for (size_t start = 0; start < n; start += kQuadsPerBatch) {
        const size_t end = std::min(n, start + kQuadsPerBatch);
        // Each batch replaces the buffer's contents, so its vertices start at 0 and the shared
        // index buffer fits every batch.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>((end - start) * 4 * sizeof(Vertex)),
                     &vertices_[start * 4], GL_STREAM_DRAW);
        constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
        // GL_TRUE scales the bytes to 0..1 for the shader.
        glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, r)));
        glVertexAttribPointer(kEdge, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, edge)));

        for (const Run& run : runs_) {
            // Cuts the run to this batch. If a batch held 1000 quads, a run of 300 starting at 900
            // would be drawn as 900 to 999 here and 1000 to 1199 in the next batch.
            const size_t lo = std::max<size_t>(run.first, start);
            const size_t hi = std::min<size_t>(run.first + run.count, end);
            if (lo >= hi) continue;
            const Program& p =
                run.material == DrawMaterial::SdfText ? textProgram_ : spriteProgram_;
            if (p.id != boundProgram) {
                glUseProgram(p.id);
                boundProgram = p.id;
            }
            if (run.texture != boundTexture) {
                glBindTexture(GL_TEXTURE_2D, run.texture);
                boundTexture = run.texture;
            }
            // The last argument is a byte offset into the index buffer: a run starting 10 quads
            // into the batch begins at 10 * 6 * 2 = 120.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((hi - lo) * 6), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>((lo - start) * 6 * sizeof(uint16_t)));
            ++drawCalls_;
        }
    }
}

}  // namespace platform

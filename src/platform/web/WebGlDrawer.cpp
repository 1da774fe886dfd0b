/*
 * Turns a draw list into WebGL calls while keeping those calls few. Setup compiles one shader
 * program and fixes the blending, buffer and vertex layout, which later frames rely on without
 * setting them again. Each frame then updates the viewport, clear colour and scale only where they
 * changed, lets the batcher and atlas turn the list into vertices and batches, uploads the
 * vertices together and draws batch by batch. The atlas calls back into the drawer to create, fill
 * and delete textures, and both sides share one record of the bound texture.
 */
#include "platform/web/WebGlDrawer.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace th {
namespace {

constexpr int kMaxPageSize = 2048;
constexpr int kMaxPages = 3;

// Maps list units to clip space with y pointing down. With a list 1080 wide, uViewScale.x is
// 2/1080, so x = 540 lands at 0, the middle; y = 0 lands at 1, the top edge.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aTint;
uniform vec2 uViewScale;
varying vec2 vUv;
varying vec4 vTint;
void main() {
    vUv = aUv;
    vTint = aTint;
    gl_Position = vec4(aPos.x * uViewScale.x - 1.0, 1.0 - aPos.y * uViewScale.y, 0.0, 1.0);
})";

// Tints above 1 brighten: the product is clamped only when written. Atlas
// coordinates need more than half floats to land on the right texel.
const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vTint;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vTint;
})";

// Acts on whichever texture is bound, so callers bind the new one first.
void setSampling() {
    // Pictures of any size: no mipmaps, edges clamped (WebGL 1's rule).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint glName(TextureHandle h) { return static_cast<GLuint>(h); }

// Returns 0 and fills `error` on failure; the driver's log is cut to 511 characters.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool WebGlDrawer::init(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect at linking, so they are set before it. They must match the
    // indices given to glVertexAttribPointer below.
    glBindAttribLocation(program_, 0, "aPos");
    glBindAttribLocation(program_, 1, "aUv");
    glBindAttribLocation(program_, 2, "aTint");
    glLinkProgram(program_);
    // Attached shaders are only marked here; GL frees them when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shader program did not link";
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int pageSize = std::min(kMaxPageSize, static_cast<int>(maxSize));

    // The whole state of the frame, set once.
    glUseProgram(program_);
    viewScale_ = glGetUniformLocation(program_, "uViewScale");
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glEnable(GL_BLEND);
    // Straight alpha over the frame; the frame's own alpha stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei stride = sizeof(BatchVertex);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    // Each pointer remembers the buffer bound now, which stays bound for draw(). The offsets
    // follow BatchVertex: position at byte 0, texture coordinates at 8, tint at 16.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    if (pageSize < 256) {
        error = "WebGL's largest texture is too small";
        return false;
    }
    AtlasConfig config;
    config.pageSize = pageSize;
    config.maxPages = kMaxPages;
    atlas_ = std::make_unique<TextureAtlas>(static_cast<AtlasDevice&>(*this), std::move(config));
    return true;
}

WebGlDrawer::~WebGlDrawer() {
    // The atlas holds this drawer as its device, so it goes first, while the GL names and bound_
    // still exist.
    atlas_.reset();
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (program_) glDeleteProgram(program_);
}

// Makes no GL call itself; the zeroed names make the destructor skip its deletes.
void WebGlDrawer::abandon() {
    if (atlas_) atlas_->abandon();
    buffer_ = 0;
    program_ = 0;
}

void WebGlDrawer::draw(const DrawList& list, int width, int height) {
    if (width != viewportW_ || height != viewportH_) {
        glViewport(0, 0, width, height);
        viewportW_ = width;
        viewportH_ = height;
    }
    if (!(list.clearColor == clear_)) {
        glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1);
        clear_ = list.clearColor;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    // A list without a size is measured in pixels of the drawing buffer.
    const float lw = list.width > 0 ? static_cast<float>(list.width) : static_cast<float>(width);
    const float lh = list.height > 0 ? static_cast<float>(list.height) : static_cast<float>(height);
    if (2.0f / lw != scaleX_ || 2.0f / lh != scaleY_) {
        scaleX_ = 2.0f / lw;
        scaleY_ = 2.0f / lh;
        glUniform2f(viewScale_, scaleX_, scaleY_);
    }

    // The frame's vertices go up in one buffer; each batch is one draw.
    atlas_->beginFrame();
    // Placing pictures in the atlas can upload and rebind textures, so it comes before the first
    // draw call.
    batcher_.build(list, *atlas_);
    const std::vector<BatchVertex>& vertices = batcher_.vertices();
    lastDrawCalls_ = static_cast<int>(batcher_.batches().size());
    if (!vertices.empty()) {
        const std::size_t bytes = vertices.size() * sizeof(BatchVertex);
        if (bytes > bufferBytes_) {
            // Growing at least twofold keeps reallocations rare: with 1000 bytes held and 1200
            // needed, 2000 are reserved.
            bufferBytes_ = std::max(bytes, bufferBytes_ * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        for (const DrawBatch& b : batcher_.batches()) {
            bind(glName(b.texture));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
        }
    }
    atlas_->endFrame();
}

TextureHandle WebGlDrawer::makePage(int size) {
    GLuint id = 0;
    glGenTextures(1, &id);
    bind(id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setSampling();
    return id;
}

void WebGlDrawer::writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) {
    bind(glName(page));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// The texture is exactly the picture's size, so the two float results stay as the caller set them.
TextureHandle WebGlDrawer::makeTexture(const Bitmap& picture, float&, float&) {
    GLuint id = 0;
    glGenTextures(1, &id);
    bind(id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.data());
    setSampling();
    return id;
}

void WebGlDrawer::deleteTexture(TextureHandle texture) {
    GLuint id = glName(texture);
    // GL unbinds a deleted texture and may reuse its name. A stale bound_ would then make bind()
    // skip the new texture.
    if (bound_ == id) bound_ = 0;
    glDeleteTextures(1, &id);
}

// Texture binding goes through here, or bound_ would no longer match GL's state.
void WebGlDrawer::bind(GLuint texture) {
    if (texture == bound_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

}  // namespace th

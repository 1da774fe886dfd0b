#include "platform/web/WebGlDrawer.h"

#include <string>

#include "platform/core/Log.h"

namespace th {
namespace {

constexpr int kFloatsPerVertex = 8;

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

// Tints above 1 brighten: the product is clamped only when written.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vTint;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vTint;
})";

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
    glBindAttribLocation(program_, 0, "aPos");
    glBindAttribLocation(program_, 1, "aUv");
    glBindAttribLocation(program_, 2, "aTint");
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shader program did not link";
        return false;
    }
    glUseProgram(program_);
    viewScale_ = glGetUniformLocation(program_, "uViewScale");
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenBuffers(1, &buffer_);
    // Solid colours sample one white texel.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

WebGlDrawer::~WebGlDrawer() {
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    if (white_) glDeleteTextures(1, &white_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (program_) glDeleteProgram(program_);
}

void WebGlDrawer::draw(const DrawList& list, int width, int height) {
    ++frame_;
    glViewport(0, 0, width, height);
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Straight alpha over the frame; the frame's own alpha stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(program_);
    const float lw = list.width > 0 ? static_cast<float>(list.width) : static_cast<float>(width);
    const float lh = list.height > 0 ? static_cast<float>(list.height) : static_cast<float>(height);
    glUniform2f(viewScale_, 2.0f / lw, 2.0f / lh);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glActiveTexture(GL_TEXTURE0);

    // The frame's vertices go up in one buffer; runs of one texture are one draw each.
    runs_.clear();
    batch_.clear();
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.firstVertex + cmd.vertexCount > list.vertices.size()) continue;
        GLuint tex = cmd.texture ? textureFor(cmd.texture) : white_;
        if (!tex) continue;
        const auto first = static_cast<GLint>(batch_.size() / kFloatsPerVertex);
        if (runs_.empty() || runs_.back().texture != tex) runs_.push_back({tex, first, 0});
        runs_.back().count += static_cast<GLsizei>(cmd.vertexCount);
        const Color& t = cmd.tint;
        for (std::uint32_t i = 0; i < cmd.vertexCount; ++i) {
            const DrawVertex& v = list.vertices[cmd.firstVertex + i];
            batch_.insert(batch_.end(), {v.position.x, v.position.y, v.uv.x, v.uv.y, t.r, t.g, t.b, t.a});
        }
    }
    if (!batch_.empty()) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(float)), batch_.data(),
                     GL_STREAM_DRAW);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
        for (const Run& r : runs_) {
            glBindTexture(GL_TEXTURE_2D, r.texture);
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
        }
    }
    evictTextures();
}

GLuint WebGlDrawer::textureFor(const std::shared_ptr<const Bitmap>& bmp) {
    if (bmp->empty()) return 0;
    auto it = textures_.find(bmp->id());
    if (it == textures_.end()) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bmp->width(), bmp->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bmp->data());
        // Pictures of any size: no mipmaps, edges clamped (WebGL 1's rule).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        it = textures_.emplace(bmp->id(), CachedTexture{id, bmp, 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.id;
}

void WebGlDrawer::evictTextures() {
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired() || frame_ - it->second.lastUsed > 600) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace th

#include "platform/web/WebGlDrawer.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace th {
namespace {

constexpr int kFloatsPerVertex = 8;
constexpr int kMaxPageSize = 2048;
constexpr int kMaxPages = 3;
constexpr int kWhitePatch = 4;  // white texels at a page's top left, for solid colours
constexpr std::uint64_t kUnusedFrames = 600;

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

void setSampling() {
    // Pictures of any size: no mipmaps, edges clamped (WebGL 1's rule).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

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
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    pageSize_ = std::min(kMaxPageSize, static_cast<int>(maxSize));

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
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    if (pageSize_ < 256) {
        error = "WebGL's largest texture is too small";
        return false;
    }
    addPage();
    return true;
}

WebGlDrawer::~WebGlDrawer() {
    for (auto& [id, t] : textures_) {
        if (t.own) glDeleteTextures(1, &t.own);
    }
    for (AtlasPage& p : pages_) glDeleteTextures(1, &p.id);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (program_) glDeleteProgram(program_);
}

void WebGlDrawer::abandon() {
    textures_.clear();
    pages_.clear();
    buffer_ = 0;
    program_ = 0;
}

void WebGlDrawer::draw(const DrawList& list, int width, int height) {
    ++frame_;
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
    const float lw = list.width > 0 ? static_cast<float>(list.width) : static_cast<float>(width);
    const float lh = list.height > 0 ? static_cast<float>(list.height) : static_cast<float>(height);
    if (2.0f / lw != scaleX_ || 2.0f / lh != scaleY_) {
        scaleX_ = 2.0f / lw;
        scaleY_ = 2.0f / lh;
        glUniform2f(viewScale_, scaleX_, scaleY_);
    }

    // The frame's vertices go up in one buffer; runs of one texture are one draw each.
    runs_.clear();
    batch_.clear();
    int lastPage = 0;  // solid colours sample the white patch of the page drawn last
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.firstVertex + cmd.vertexCount > list.vertices.size() || cmd.vertexCount == 0) continue;
        Placement at;
        bool solid = !cmd.texture;
        if (solid) {
            AtlasPage& page = pages_[static_cast<std::size_t>(lastPage)];
            page.lastUsed = frame_;
            const float white = static_cast<float>(kWhitePatch / 2) / static_cast<float>(pageSize_);
            at = {page.id, white, white, 0, 0};
        } else {
            int page = -1;
            at = placementFor(cmd.texture, page);
            if (!at.texture) continue;
            if (page >= 0) lastPage = page;
        }
        const auto first = static_cast<GLint>(batch_.size() / kFloatsPerVertex);
        if (runs_.empty() || runs_.back().texture != at.texture) runs_.push_back({at.texture, first, 0});
        runs_.back().count += static_cast<GLsizei>(cmd.vertexCount);
        const Color& t = cmd.tint;
        batch_.resize(batch_.size() + static_cast<std::size_t>(cmd.vertexCount) * kFloatsPerVertex);
        float* out = batch_.data() + static_cast<std::size_t>(first) * kFloatsPerVertex;
        const DrawVertex* v = list.vertices.data() + cmd.firstVertex;
        for (std::uint32_t i = 0; i < cmd.vertexCount; ++i, ++v, out += kFloatsPerVertex) {
            out[0] = v->position.x;
            out[1] = v->position.y;
            out[2] = at.u0 + v->uv.x * at.su;
            out[3] = at.v0 + v->uv.y * at.sv;
            out[4] = t.r;
            out[5] = t.g;
            out[6] = t.b;
            out[7] = t.a;
        }
    }
    lastDrawCalls_ = static_cast<int>(runs_.size());
    if (!batch_.empty()) {
        const std::size_t bytes = batch_.size() * sizeof(float);
        if (bytes > bufferBytes_) {
            bufferBytes_ = std::max(bytes, bufferBytes_ * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch_.data());
        for (const Run& r : runs_) {
            bind(r.texture);
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
        }
    }
    evictTextures();
}

WebGlDrawer::Placement WebGlDrawer::placementFor(const std::shared_ptr<const Bitmap>& bmp, int& page) {
    if (bmp->empty()) return {};
    auto [it, added] = textures_.try_emplace(bmp->id());
    CachedTexture& e = it->second;
    if (added) e.source = bmp;
    const bool current = e.own || (e.page >= 0 && pages_[static_cast<std::size_t>(e.page)].generation == e.generation);
    if (!current && !placeInAtlas(*bmp, e)) {
        e.own = makeOwnTexture(*bmp);
        e.page = -1;
        e.at = {e.own, 0, 0, 1, 1};
    }
    e.lastUsed = frame_;
    page = e.page;
    if (e.page >= 0) pages_[static_cast<std::size_t>(e.page)].lastUsed = frame_;
    return e.at;
}

bool WebGlDrawer::placeInAtlas(const Bitmap& bmp, CachedTexture& entry) {
    const int w = bmp.width() + 2, h = bmp.height() + 2;  // with the border
    const int half = pageSize_ / 2;
    if (w > half || h > half || w * h > pageSize_ * pageSize_ / 16) return false;
    int x = 0, y = 0, found = -1;
    for (std::size_t i = 0; i < pages_.size() && found < 0; ++i) {
        if (allocate(pages_[i], w, h, x, y)) found = static_cast<int>(i);
    }
    if (found < 0 && static_cast<int>(pages_.size()) < kMaxPages) {
        addPage();
        if (allocate(pages_.back(), w, h, x, y)) found = static_cast<int>(pages_.size()) - 1;
    }
    if (found < 0) {
        // Start over the page unused longest, unless the frame being built uses every page.
        auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                       [](const AtlasPage& a, const AtlasPage& b) { return a.lastUsed < b.lastUsed; });
        if (oldest->lastUsed == frame_) return false;
        resetPage(*oldest);
        if (!allocate(*oldest, w, h, x, y)) return false;
        found = static_cast<int>(oldest - pages_.begin());
    }
    AtlasPage& page = pages_[static_cast<std::size_t>(found)];

    // The picture inside a copy of its own edge texels.
    const int bw = bmp.width(), bh = bmp.height();
    scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    Rgba8* out = scratch_.data();
    for (int row = 0; row < h; ++row) {
        const Rgba8* src = &bmp.at(0, std::clamp(row - 1, 0, bh - 1));
        *out++ = src[0];
        std::copy(src, src + bw, out);
        out += bw;
        *out++ = src[bw - 1];
    }
    bind(page.id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    ++uploads_;
    const auto size = static_cast<float>(pageSize_);
    entry.page = found;
    entry.generation = page.generation;
    entry.at = {page.id, static_cast<float>(x + 1) / size, static_cast<float>(y + 1) / size,
                static_cast<float>(bw) / size, static_cast<float>(bh) / size};
    return true;
}

bool WebGlDrawer::allocate(AtlasPage& page, int w, int h, int& x, int& y) {
    // Shelves from the top; the last one grows to the tallest picture on it.
    if (page.shelfX + w > pageSize_) {
        page.shelfY += page.shelfHeight;
        page.shelfX = 0;
        page.shelfHeight = 0;
    }
    if (page.shelfY + std::max(page.shelfHeight, h) > pageSize_) return false;
    x = page.shelfX;
    y = page.shelfY;
    page.shelfX += w;
    page.shelfHeight = std::max(page.shelfHeight, h);
    return true;
}

void WebGlDrawer::addPage() {
    AtlasPage page;
    glGenTextures(1, &page.id);
    bind(page.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pageSize_, pageSize_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setSampling();
    const std::vector<Rgba8> white(kWhitePatch * kWhitePatch, Rgba8{255, 255, 255, 255});
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhitePatch, kWhitePatch, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    resetPage(page);
    pages_.push_back(page);
}

void WebGlDrawer::resetPage(AtlasPage& page) {
    ++page.generation;
    page.shelfX = kWhitePatch;
    page.shelfY = 0;
    page.shelfHeight = kWhitePatch;
}

GLuint WebGlDrawer::makeOwnTexture(const Bitmap& bmp) {
    GLuint id = 0;
    glGenTextures(1, &id);
    bind(id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bmp.width(), bmp.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bmp.data());
    setSampling();
    ++uploads_;
    return id;
}

void WebGlDrawer::bind(GLuint texture) {
    if (texture == bound_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

void WebGlDrawer::evictTextures() {
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired() || frame_ - it->second.lastUsed > kUnusedFrames) {
            if (GLuint own = it->second.own) {
                if (bound_ == own) bound_ = 0;
                glDeleteTextures(1, &own);
            }
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace th

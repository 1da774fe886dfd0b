// Draws a DrawList with WebGL (OpenGL ES 2): every command is a run of
// textured, tinted triangles with straight-alpha blending; runs that share
// a texture go out in one draw call, the tint riding on the vertices, and
// the frame's vertices are uploaded once.
// Textures are uploaded once per bitmap id and dropped when their bitmap is
// gone or long unused.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/draw/DrawList.h"

namespace th {

class WebGlDrawer {
public:
    /// Needs a current WebGL context; false (with `error`) when the shaders fail.
    bool init(std::string& error);
    ~WebGlDrawer();
    /// Draws `list` onto the whole drawing buffer of `width` x `height` pixels.
    void draw(const DrawList& list, int width, int height);

private:
    struct CachedTexture {
        GLuint id = 0;
        std::weak_ptr<const Bitmap> source;
        std::uint64_t lastUsed = 0;
    };
    GLuint textureFor(const std::shared_ptr<const Bitmap>& bmp);
    void evictTextures();

    GLuint program_ = 0, buffer_ = 0, white_ = 0;
    GLint viewScale_ = -1;
    std::unordered_map<std::uint64_t, CachedTexture> textures_;
    std::vector<float> batch_;  // x, y, u, v, r, g, b, a per vertex
    struct Run {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Run> runs_;
    std::uint64_t frame_ = 0;
};

}  // namespace th

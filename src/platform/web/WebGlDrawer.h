// Draws a DrawList with WebGL (OpenGL ES 2): every command is a run of
// textured, tinted triangles with straight-alpha blending, in list order.
//
// Each WebGL call costs the page far more than the same call costs a native
// driver, so a frame is a handful of calls: the frame's vertices (tint on
// every vertex) go up in one buffer, and each batch of the list
// (DrawBatcher: commands drawn in a row from one texture) is one draw. To
// make batches long, small pictures share atlas pages (TextureAtlas, shared
// with the SDL drawer); larger pictures get textures of their own. The GL
// state the drawer needs is set once: nothing else draws in its context.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/DrawBatcher.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/TextureAtlas.h"

namespace th {

class WebGlDrawer final : private AtlasDevice {
public:
    /// Needs a current WebGL context; false (with `error`) when the shaders fail.
    bool init(std::string& error);
    ~WebGlDrawer() override;
    /// Forgets every GL object without deleting it: the context they lived
    /// in was lost, and deleting them in the restored one is an error.
    void abandon();
    /// Draws `list` onto the whole drawing buffer of `width` x `height` pixels.
    void draw(const DrawList& list, int width, int height);

    /// The last frame's draw calls and the texture uploads so far (for benchmarks).
    int lastDrawCalls() const { return lastDrawCalls_; }
    std::uint64_t uploads() const { return atlas_ ? atlas_->uploads() : 0; }

private:
    TextureHandle makePage(int size) override;
    void writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) override;
    TextureHandle makeTexture(const Bitmap& picture, float& usedX, float& usedY) override;
    void deleteTexture(TextureHandle texture) override;
    void bind(GLuint texture);

    GLuint program_ = 0, buffer_ = 0;
    GLint viewScale_ = -1;
    std::unique_ptr<TextureAtlas> atlas_;
    DrawBatcher batcher_;  // float tints: a tint above 1 brightens in the shader
    std::size_t bufferBytes_ = 0;
    GLuint bound_ = 0;
    int viewportW_ = -1, viewportH_ = -1;
    float scaleX_ = 0, scaleY_ = 0;
    Color clear_{-1, -1, -1, -1};
    int lastDrawCalls_ = 0;
};

}  // namespace th

// Draws a DrawList with WebGL (OpenGL ES 2): every command is a run of
// textured, tinted triangles with straight-alpha blending, in list order.
//
// Each WebGL call costs the page far more than the same call costs a native
// driver, so a frame is a handful of calls: the frame's vertices (tint on
// every vertex) go up in one buffer, and commands drawn in a row from one
// texture are one draw. To make such rows long, small pictures (sprites,
// rendered text) share atlas pages: each is copied in with a one-texel
// border that repeats its edge, so linear filtering at its edges samples
// what clamping to the edge of its own texture would, and solid colours
// sample a white patch of the page. Larger pictures get textures of their own.
//
// A picture is uploaded once per bitmap id. A full page not used by the frame
// being built starts over (its pictures are uploaded again when next drawn);
// own textures are dropped when their bitmap is gone or long unused. The GL
// state the drawer needs is set once: nothing else draws in its context.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw/DrawList.h"

namespace th {

class WebGlDrawer {
public:
    /// Needs a current WebGL context; false (with `error`) when the shaders fail.
    bool init(std::string& error);
    ~WebGlDrawer();
    /// Forgets every GL object without deleting it: the context they lived
    /// in was lost, and deleting them in the restored one is an error.
    void abandon();
    /// Draws `list` onto the whole drawing buffer of `width` x `height` pixels.
    void draw(const DrawList& list, int width, int height);

    /// The last frame's draw calls and the texture uploads so far (for benchmarks).
    int lastDrawCalls() const { return lastDrawCalls_; }
    std::uint64_t uploads() const { return uploads_; }

private:
    /// Where a picture is: a texture, and the map from the picture's own
    /// texture coordinates to that texture's (u' = u0 + u * su).
    struct Placement {
        GLuint texture = 0;
        float u0 = 0, v0 = 0, su = 1, sv = 1;
    };
    struct CachedTexture {
        Placement at;
        GLuint own = 0;  // a texture of its own, or 0 on an atlas page
        int page = -1;
        std::uint32_t generation = 0;  // the page's generation it was copied into
        std::weak_ptr<const Bitmap> source;
        std::uint64_t lastUsed = 0;
    };
    struct AtlasPage {
        GLuint id = 0;
        std::uint32_t generation = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;  // the shelf being filled
        std::uint64_t lastUsed = 0;
    };

    /// The placement of `bmp` (texture 0 when it cannot be drawn) and its
    /// atlas page (-1 for a texture of its own).
    Placement placementFor(const std::shared_ptr<const Bitmap>& bmp, int& page);
    bool placeInAtlas(const Bitmap& bmp, CachedTexture& entry);
    bool allocate(AtlasPage& page, int w, int h, int& x, int& y);
    void addPage();
    void resetPage(AtlasPage& page);
    GLuint makeOwnTexture(const Bitmap& bmp);
    void bind(GLuint texture);
    void evictTextures();

    GLuint program_ = 0, buffer_ = 0;
    GLint viewScale_ = -1;
    int pageSize_ = 0;
    std::vector<AtlasPage> pages_;
    std::unordered_map<std::uint64_t, CachedTexture> textures_;
    std::vector<Rgba8> scratch_;  // a picture with its border, on its way to a page
    std::vector<float> batch_;    // x, y, u, v, r, g, b, a per vertex
    struct Run {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Run> runs_;
    std::size_t bufferBytes_ = 0;
    GLuint bound_ = 0;
    int viewportW_ = -1, viewportH_ = -1;
    float scaleX_ = 0, scaleY_ = 0;
    Color clear_{-1, -1, -1, -1};
    std::uint64_t frame_ = 0;
    int lastDrawCalls_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace th

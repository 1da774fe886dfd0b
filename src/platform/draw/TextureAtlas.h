// TextureAtlas: where a drawer's pictures live on the GPU, shared by the
// window drawers (SDL, WebGL). Small pictures (sprites, rendered text)
// share atlas pages, so that commands drawn in a row from different
// pictures can be one draw: each is copied in with a one-texel border that
// repeats its edge, so linear filtering at its edges samples what clamping
// to the edge of its own texture would, and solid colours sample a white
// patch of a page. Larger pictures get textures of their own.
//
// A picture is uploaded once per bitmap id (a bitmap without pixels finds
// the place of the picture it stands for, and has its pixels read again
// only when that place is gone). The store's pictures (those `uploaded`
// answers a stand-in for) and the rest (texts, which come and go) keep to
// pages of their own kind. A page whose pictures are all gone starts
// over at once; when every page is full, the one unused longest starts over
// unless the frame being built uses it (its pictures are uploaded again
// when next drawn).
// Entries of bitmaps that are gone are dropped at the end of the frame
// (own textures deleted), long-unused ones once a second.
//
// The GPU work is the drawer's, through AtlasDevice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw/Bitmap.h"

namespace th {

/// A drawer's texture: a GL name or an SDL_Texture pointer; 0 is none.
using TextureHandle = std::uintptr_t;

/// The GPU side of a TextureAtlas, implemented by each drawer.
class AtlasDevice {
public:
    virtual ~AtlasDevice() = default;
    /// A page of `size` x `size` texels (contents undefined); 0 when it cannot be made.
    virtual TextureHandle makePage(int size) = 0;
    /// Copies `w` x `h` texels (rows packed) to `x`, `y` of `page`.
    virtual void writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) = 0;
    /// A texture of its own holding `picture` (which has its pixels) at its
    /// top left; 0 when it cannot be made. A texture larger than the picture
    /// sets `usedX`, `usedY` to the share of its sides the picture takes.
    virtual TextureHandle makeTexture(const Bitmap& picture, float& usedX, float& usedY) = 0;
    virtual void deleteTexture(TextureHandle texture) = 0;
};

/// Shelf packing of one page: rows of pictures from the top, each row as
/// tall as its tallest picture. Pure arithmetic, no GPU.
class ShelfPacker {
public:
    /// An empty page of `size` x `size` with the `reserved` x `reserved`
    /// square at its top left taken.
    void reset(int size, int reserved);
    /// A place for `w` x `h` texels; false when the page has no room left.
    bool allocate(int w, int h, int& x, int& y);

private:
    int size_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;  // the shelf being filled
};

struct AtlasConfig {
    int pageSize = 2048;               // texels on a page's side (cut to the device's largest texture)
    int maxPages = 3;                  // pages made at most; then the page unused longest starts over
    std::uint64_t unusedFrames = 600;  // frames after which an unused picture's place is let go
    int largestShare = 16;   // a picture shares a page when it takes at most 1/largestShare of it (and half a side)
    bool sharePages = true;  // false: every picture a texture of its own (pages hold the white patch only)
    /// Told once `picture` is first on the GPU; may answer the stand-in
    /// without pixels that its holders keep from now on (see
    /// Resources::uploaded), which the place then lives as long as.
    std::function<std::shared_ptr<const Bitmap>(const Bitmap& picture)> uploaded;
};

class TextureAtlas {
public:
    /// Where a picture is: a texture, and the map from the picture's own
    /// texture coordinates to that texture's (u' = u0 + u * su).
    struct Placement {
        TextureHandle texture = 0;  // 0: cannot be drawn
        float u0 = 0, v0 = 0, su = 1, sv = 1;
    };

    /// Pages are made on first use; `device` must outlive the atlas.
    TextureAtlas(AtlasDevice& device, AtlasConfig config);
    /// Deletes every texture it made (unless abandoned).
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    /// Starts a frame: places used from now on count as used by it.
    void beginFrame() { ++frame_; }
    /// Drops the entries of gone bitmaps and of long-unused ones.
    void endFrame();
    /// The place of `picture`, uploading it when it is not on the GPU.
    Placement place(const std::shared_ptr<const Bitmap>& picture);
    /// A white texel to draw solid colours with: on the page drawn last, so
    /// that a solid colour between pictures costs no texture switch.
    Placement solid();
    /// Forgets every texture without deleting it (their context was lost).
    void abandon();

    /// Pictures uploaded so far (pages and own textures), for benchmarks.
    std::uint64_t uploads() const { return uploads_; }
    /// Pages made so far (at most maxPages).
    int pages() const { return static_cast<int>(pages_.size()); }
    /// The page textures, in the order made (a drawer prepares their states).
    std::vector<TextureHandle> pageTextures() const;

private:
    struct Entry {
        Placement at;
        TextureHandle own = 0;  // a texture of its own, or 0 on a page
        int page = -1;
        std::uint32_t generation = 0;  // the page's generation it was copied into
        std::weak_ptr<const Bitmap> source;
        std::uint64_t lastUsed = 0;
        bool lasting = false;  // a picture of the store (kept for its scene), not a text
    };
    struct Page {
        TextureHandle texture = 0;
        std::uint32_t generation = 0;
        ShelfPacker packer;
        std::uint64_t lastUsed = 0;
        int live = 0;          // entries placed on it in its current generation
        bool lasting = false;  // the kind of its entries (while it has some)
    };

    bool placeOnPage(const Bitmap& pixels, Entry& entry);
    bool addPage();
    void resetPage(Page& page);
    /// Drops `entry`'s place (deleting its own texture).
    void release(const Entry& entry);

    AtlasDevice& device_;
    AtlasConfig config_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<Rgba8> scratch_;  // a picture with its border, on its way to a page
    int lastPage_ = -1;           // the page drawn from last
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
    bool failureLogged_ = false;
};

}  // namespace th

#include "platform/draw/TextureAtlas.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace th {
namespace {

constexpr int kWhitePatch = 4;  // white texels at a page's top left, for solid colours

}  // namespace

void ShelfPacker::reset(int size, int reserved) {
    size_ = size;
    shelfX_ = reserved;
    shelfY_ = 0;
    shelfHeight_ = reserved;
}

bool ShelfPacker::allocate(int w, int h, int& x, int& y) {
    if (w > size_ || h > size_) return false;
    // The last shelf grows to the tallest picture on it.
    if (shelfX_ + w > size_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + std::max(shelfHeight_, h) > size_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

TextureAtlas::TextureAtlas(AtlasDevice& device, AtlasConfig config) : device_(device), config_(std::move(config)) {
    config_.pageSize = std::max(config_.pageSize, 64);
    config_.maxPages = std::max(config_.maxPages, 1);
}

TextureAtlas::~TextureAtlas() {
    for (auto& [id, e] : entries_) {
        if (e.own) device_.deleteTexture(e.own);
    }
    for (Page& p : pages_) device_.deleteTexture(p.texture);
}

void TextureAtlas::abandon() {
    entries_.clear();
    pages_.clear();
    lastPage_ = -1;
}

std::vector<TextureHandle> TextureAtlas::pageTextures() const {
    std::vector<TextureHandle> out;
    for (const Page& p : pages_) out.push_back(p.texture);
    return out;
}

TextureAtlas::Placement TextureAtlas::solid() {
    if (lastPage_ < 0) {
        if (pages_.empty() && !addPage()) return {};
        lastPage_ = 0;
    }
    Page& page = pages_[static_cast<std::size_t>(lastPage_)];
    page.lastUsed = frame_;
    // The middle of the patch: linear filtering there reads white alone.
    const float white = static_cast<float>(kWhitePatch / 2) / static_cast<float>(config_.pageSize);
    return {page.texture, white, white, 0, 0};
}

TextureAtlas::Placement TextureAtlas::place(const std::shared_ptr<const Bitmap>& picture) {
    if (!picture || picture->empty()) return {};
    auto [it, added] = entries_.try_emplace(picture->id());
    Entry& e = it->second;
    const bool current =
        !added && (e.own || (e.page >= 0 && pages_[static_cast<std::size_t>(e.page)].generation == e.generation));
    if (!current) {
        const std::shared_ptr<const Bitmap> pixels = withPixels(picture);
        if (!pixels) {
            if (!failureLogged_) logError("cannot read a picture again for its texture");
            failureLogged_ = true;
            entries_.erase(it);
            return {};
        }
        if (added) {
            e.source = picture;
            // The store may swap the picture for a stand-in without pixels:
            // the place lives as long as that stand-in does. Such a picture
            // stays for its scene; the rest (texts) come and go.
            if (config_.uploaded) {
                if (auto shell = config_.uploaded(*picture)) {
                    e.source = shell;
                    e.lasting = true;
                }
            }
        }
        if (!placeOnPage(*pixels, e)) {
            float usedX = 1, usedY = 1;
            e.own = device_.makeTexture(*pixels, usedX, usedY);
            if (!e.own) {
                if (!failureLogged_) logError("cannot make a texture");
                failureLogged_ = true;
                entries_.erase(it);
                return {};
            }
            ++uploads_;
            e.page = -1;
            e.at = {e.own, 0, 0, usedX, usedY};
        }
    }
    if (e.source.expired()) e.source = picture;  // the stand-in, once the store swapped the picture for it
    e.lastUsed = frame_;
    if (e.page >= 0) {
        pages_[static_cast<std::size_t>(e.page)].lastUsed = frame_;
        lastPage_ = e.page;
    }
    return e.at;
}

bool TextureAtlas::placeOnPage(const Bitmap& pixels, Entry& entry) {
    const int size = config_.pageSize;
    const int w = pixels.width() + 2, h = pixels.height() + 2;  // with the border
    // Large pictures would crowd out the many small ones a page is for.
    if (!config_.sharePages || w > size / 2 || h > size / 2 || w * h > size * size / std::max(config_.largestShare, 1))
        return false;
    // Pictures that stay and texts that come and go keep to pages of their
    // own kind, so that a page of texts empties and is free again, not
    // held by one lasting picture among them. An empty page takes either.
    int x = 0, y = 0, found = -1;
    for (std::size_t i = 0; i < pages_.size() && found < 0; ++i) {
        Page& p = pages_[i];
        if (p.live > 0 && p.lasting != entry.lasting) continue;
        if (p.packer.allocate(w, h, x, y)) found = static_cast<int>(i);
    }
    if (found < 0 && static_cast<int>(pages_.size()) < config_.maxPages && addPage()) {
        if (pages_.back().packer.allocate(w, h, x, y)) found = static_cast<int>(pages_.size()) - 1;
    }
    if (found < 0) {
        if (pages_.empty()) return false;
        // Start over the page unused longest, unless the frame being built uses every page.
        auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                       [](const Page& a, const Page& b) { return a.lastUsed < b.lastUsed; });
        if (oldest->lastUsed == frame_) return false;
        resetPage(*oldest);
        if (!oldest->packer.allocate(w, h, x, y)) return false;
        found = static_cast<int>(oldest - pages_.begin());
    }
    Page& page = pages_[static_cast<std::size_t>(found)];

    // The picture inside a copy of its own edge texels.
    const int bw = pixels.width(), bh = pixels.height();
    scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    Rgba8* out = scratch_.data();
    for (int row = 0; row < h; ++row) {
        const Rgba8* src = &pixels.at(0, std::clamp(row - 1, 0, bh - 1));
        *out++ = src[0];
        out = std::copy(src, src + bw, out);
        *out++ = src[bw - 1];
    }
    device_.writePage(page.texture, x, y, w, h, scratch_.data());
    ++uploads_;
    const auto s = static_cast<float>(size);
    entry.own = 0;
    entry.page = found;
    if (page.live++ == 0) page.lasting = entry.lasting;
    entry.generation = page.generation;
    entry.at = {page.texture, static_cast<float>(x + 1) / s, static_cast<float>(y + 1) / s, static_cast<float>(bw) / s,
                static_cast<float>(bh) / s};
    return true;
}

bool TextureAtlas::addPage() {
    Page page;
    page.texture = device_.makePage(config_.pageSize);
    if (!page.texture) return false;
    const std::vector<Rgba8> white(kWhitePatch * kWhitePatch, Rgba8{255, 255, 255, 255});
    device_.writePage(page.texture, 0, 0, kWhitePatch, kWhitePatch, white.data());
    resetPage(page);
    pages_.push_back(std::move(page));
    return true;
}

void TextureAtlas::resetPage(Page& page) {
    ++page.generation;
    page.live = 0;
    page.packer.reset(config_.pageSize, kWhitePatch);
}

void TextureAtlas::release(const Entry& e) {
    if (e.own) device_.deleteTexture(e.own);
    if (e.page < 0) return;
    Page& page = pages_[static_cast<std::size_t>(e.page)];
    // A page whose pictures are all gone is free again (texts come and go,
    // a scene's pictures go with it).
    if (page.generation == e.generation && --page.live == 0) resetPage(page);
}

void TextureAtlas::endFrame() {
    // Gone bitmaps (texts no longer shown, pictures the store let go of)
    // go at once, giving their memory back as a scene changes; long-unused
    // ones are looked for once a second.
    const bool unusedToo = frame_ % 60 == 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (e.source.expired() || (unusedToo && frame_ - e.lastUsed > config_.unusedFrames)) {
            release(e);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace th

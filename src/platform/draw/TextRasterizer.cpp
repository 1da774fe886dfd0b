/*
 * Keeps finished text pictures so that text drawn again with the same request is not rasterised
 * again. A lookup stamps its entry with the current frame number, and endFrame advances that
 * number and drops entries whose stamp is too old. Line heights bypass the picture cache and go
 * straight to the rasteriser.
 */
#include "platform/draw/TextRasterizer.h"

#include <set>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/draw/TrueTypeRasterizer.h"

namespace th {

struct TextCache::Impl {
    struct Entry {
        std::shared_ptr<const Bitmap> bitmap;
        std::uint64_t lastUsed = 0;
    };
    std::unique_ptr<TextRasterizer> rasterizer = makeTrueTypeRasterizer();
    std::unordered_map<std::string, Entry> entries;
    std::set<std::string> reported;  // fonts whose failure was logged
    std::uint64_t frame = 0;

    // Separators keep neighbouring fields from running together, and every field that changes the
    // picture must be in here.
    static std::string key(const TextRequest& r) {
        return r.fontPath + '\x1f' + std::to_string(r.pixelSize) + '\x1f' + std::to_string(static_cast<int>(r.align)) +
               '\x1f' + std::to_string(r.wrapWidth) + '\x1f' + r.text;
    }
};

TextCache::TextCache() : impl_(std::make_shared<Impl>()) {}

TextCache& TextCache::instance() {
    static TextCache cache;
    return cache;
}

std::shared_ptr<const Bitmap> TextCache::get(const TextRequest& request) {
    std::string k = Impl::key(request);
    auto it = impl_->entries.find(k);
    if (it == impl_->entries.end()) {
        std::string error;
        auto bmp = impl_->rasterizer->render(request, error);
        if (!bmp) {
            // The insert succeeds once per font path, so later failures stay silent. Failures get
            // no entry: the next call renders again.
            if (impl_->reported.insert(request.fontPath).second) logError("text: " + error);
            return nullptr;
        }
        it = impl_->entries.emplace(std::move(k), Impl::Entry{std::move(bmp), 0}).first;
    }
    it->second.lastUsed = impl_->frame;
    return it->second.bitmap;
}

int TextCache::lineHeight(const std::string& fontPath, int pixelSize) {
    return impl_->rasterizer->lineHeight(fontPath, pixelSize);
}

void TextCache::endFrame(int keepFrames) {
    ++impl_->frame;
    if (impl_->frame % 30 != 0) return;  // sweeping every frame would cost more than it frees
    for (auto it = impl_->entries.begin(); it != impl_->entries.end();) {
        // With keepFrames 120, an entry last used at frame 5 survives the sweep at 120 (age 115)
        // and goes at 150 (age 145).
        if (impl_->frame - it->second.lastUsed > static_cast<std::uint64_t>(keepFrames)) {
            it = impl_->entries.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t TextCache::size() const { return impl_->entries.size(); }

}  // namespace th

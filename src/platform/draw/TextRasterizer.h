// Text as pictures: a block of text (lines split at "\n" and, when a wrap
// width is given, at spaces) becomes a white picture whose alpha is the
// glyph coverage; drawing tints it. Both backends draw text this way, so a
// text looks the same in the window and in headless captures.
//
// The rasteriser itself is our TrueType reader (TrueTypeRasterizer.cpp); it
// needs no display. Results are cached per request and dropped when unused
// for a while.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"
#include "platform/draw/Bitmap.h"

namespace th {

enum class TextAlign { Left, Center, Right };

}  // namespace th

TH_ENUM_NAMES(th::TextAlign, "Left", "Center", "Right");

namespace th {

struct TextRequest {
    std::string fontPath;               // a font file on disk (Font::path)
    int pixelSize = 32;                 // glyph size in pixels
    TextAlign align = TextAlign::Left;  // of the lines within the block
    int wrapWidth = 0;                  // pixels; 0: lines break only at "\n"
    std::string text;                   // UTF-8
    bool operator==(const TextRequest&) const = default;
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    /// The text as a white picture with coverage alpha; an empty bitmap for
    /// empty text. nullptr (with `error`) when the font cannot be used.
    virtual std::shared_ptr<const Bitmap> render(const TextRequest& request, std::string& error) = 0;
    /// Height of one line in pixels (0 when the font cannot be used).
    virtual int lineHeight(const std::string& fontPath, int pixelSize) = 0;
};

/// The process's text rasteriser, with a cache in front of it.
class TextCache {
public:
    static TextCache& instance();

    /// The picture for `request`; nullptr when it cannot be made (the reason
    /// is logged once per font).
    std::shared_ptr<const Bitmap> get(const TextRequest& request);
    int lineHeight(const std::string& fontPath, int pixelSize);
    /// Drops pictures not asked for during the last `keepFrames` calls.
    void endFrame(int keepFrames = 120);
    std::size_t size() const;

private:
    TextCache();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace th

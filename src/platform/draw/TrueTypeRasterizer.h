// The text rasteriser on our own TrueType reader (stb_truetype): no media
// library and no display, the same on the desktop, headless and on the web.
// See platform/draw/TextRasterizer.h for what it makes.
//
// Metrics follow the usual desktop conventions so that layouts do not move:
// the pixel size is the em size, a line is ceil((ascent - descent + gap) x
// scale) pixels, glyph advances are rounded to whole pixels.
#pragma once

#include <memory>

#include "platform/draw/TextRasterizer.h"

namespace th {

std::unique_ptr<TextRasterizer> makeTrueTypeRasterizer();

}  // namespace th

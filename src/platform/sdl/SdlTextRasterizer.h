// The text rasteriser on SDL_ttf, used by both backends (see
// platform/draw/TextRasterizer.h). Needs no display.
#pragma once

#include <memory>

#include "platform/draw/TextRasterizer.h"

namespace th {

std::unique_ptr<TextRasterizer> makeSdlTextRasterizer();

}  // namespace th

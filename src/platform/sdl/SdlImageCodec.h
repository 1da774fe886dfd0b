// PNG reading and writing on SDL_image. Works without a display: only SDL
// surfaces are used, never the video subsystem.
#pragma once

#include <string>

#include "platform/draw/Bitmap.h"

namespace th {

/// Reads a PNG (or any picture SDL_image knows) into `out` as RGBA.
/// Returns false with `error` naming the file and the fault.
bool loadPicture(const std::string& path, Bitmap& out, std::string& error);

/// Writes `bitmap` as a PNG file, creating missing folders. Returns false
/// with `error` set when the file cannot be written.
bool savePng(const std::string& path, const Bitmap& bitmap, std::string& error);

}  // namespace th

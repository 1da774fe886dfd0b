// The house font for text drawn with cairo: DejaVu Sans/Serif Bold from
// Debian's fonts-dejavu-core, opened straight from its file with FreeType, so
// the result never depends on the machine's font configuration.
#pragma once

#include <cairo.h>

namespace assetgen {

enum class FontStyle { Sans, SansBold, SerifBold };

/// The font face for `style`, loaded on first use and kept for the life of the
/// process. Throws std::runtime_error naming the file and the package to
/// install when the font is missing.
cairo_font_face_t* houseFont(FontStyle style);

}  // namespace assetgen

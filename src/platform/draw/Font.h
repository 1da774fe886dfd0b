// Font: a font file at a pixel size. Fonts are found at run time (nothing is
// bundled): a data file "fonts/<file>", then the system's DejaVu folder
// (Debian package fonts-dejavu-core), or an absolute path.
#pragma once

#include <string>

#include "platform/core/FieldCodec.h"

namespace th {

struct Font {
    std::string file;  // as named in data, e.g. "DejaVuSans.ttf"
    int size = 32;     // pixel height the text is drawn at
    std::string path;  // the file found on disk; empty when missing

    static constexpr const char* kDefaultFile = "DejaVuSans.ttf";
};

/// The file on disk for a font named `file`; empty with `error` set (saying
/// where it looked and which package provides it) when there is none.
std::string resolveFontFile(const std::string& file, std::string* error = nullptr);

/// Font fields in data: "DejaVuSans.ttf", "DejaVuSans-Bold.ttf:48" or
/// {"file": "DejaVuSans.ttf", "size": 48}; the size defaults to 32.
template <>
struct FieldCodec<const Font*> {
    static void read(const Font*& v, const Json& j, LoadContext& ctx);
    static Json write(const Font* const& v, DumpContext&);
};

}  // namespace th

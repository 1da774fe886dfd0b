// PNG reading and writing: pictures from files or memory into RGBA bitmaps
// (stb_image), and bitmaps out as PNG files or bytes (libpng at its fastest
// setting, as captures of every frame need; stb_image_write in the web
// build, which has no libpng). Safe to call from any thread (no shared
// state), so decoding and encoding can run on worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"

namespace th {

/// Reads a PNG (JPEG, BMP, TGA and GIF are read too) into `out` as RGBA.
/// Returns false with `error` naming the file and the fault.
bool loadPicture(const std::string& path, Bitmap& out, std::string& error);

/// The size of the picture in `path` from its file header, without decoding
/// it; false when the header cannot be read or gives a size we do not draw.
bool pictureSize(const std::string& path, int& width, int& height);

/// The same from bytes in memory; `name` only appears in the error.
bool decodePicture(const std::uint8_t* bytes, std::size_t size, const std::string& name, Bitmap& out,
                   std::string& error);

/// `bitmap` as the bytes of a PNG file; false with `error` for an empty picture.
bool encodePng(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& error);

/// Writes `bitmap` as a PNG file, creating missing folders. Returns false
/// with `error` set when the file cannot be written.
bool savePng(const std::string& path, const Bitmap& bitmap, std::string& error);

/// Encodes and writes PNG files one after another, keeping its buffers from
/// one picture to the next (a capture of every frame allocates nothing
/// after the first). Each writer is for one thread at a time.
class PngWriter {
public:
    /// As encodePng; `out` keeps its capacity.
    bool encode(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& error);
    /// As savePng.
    bool save(const std::string& path, const Bitmap& bitmap, std::string& error);

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<const std::uint8_t*> rows_;
};

}  // namespace th

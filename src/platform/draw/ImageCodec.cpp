#include "platform/draw/ImageCodec.h"

#include "platform/core/Files.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>

// The stb codecs are compiled into this file alone, with internal linkage,
// so no other object (or library) can clash with their symbols.
// stb_image allocates through operator new (as the rest of the engine does),
// so whatever counts or limits the game's allocations sees the decoder's
// buffers too. Each block keeps its size in front, for the realloc.
namespace {
constexpr std::size_t kStbHeader = alignof(std::max_align_t);
void* stbMalloc(std::size_t size) {
    auto* block = static_cast<unsigned char*>(::operator new(size + kStbHeader, std::nothrow));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + kStbHeader;
}
void stbFree(void* p) {
    if (p != nullptr) ::operator delete(static_cast<unsigned char*>(p) - kStbHeader);
}
void* stbRealloc(void* p, std::size_t size) {
    void* out = stbMalloc(size);
    if (out == nullptr || p == nullptr) return out;
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kStbHeader, sizeof old);
    std::memcpy(out, p, old < size ? old : size);
    stbFree(p);
    return out;
}
}  // namespace
#define STBI_MALLOC(size) stbMalloc(size)
#define STBI_REALLOC(p, size) stbRealloc(p, size)
#define STBI_FREE(p) stbFree(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

#ifdef TARNHOLD_HAS_LIBPNG
#include <png.h>

#include <csetjmp>
#else
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#endif

namespace th {
namespace {

// Pixels must go back through stbi_image_free(), which ends in stbFree() and steps back over the
// size header. A plain delete would be given the wrong address.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Pictures larger than this on a side, or with more pixels than this in
// all, are refused before decoding. A decode holds the decoder's buffers
// and the picture at once, about three times the picture's 4 bytes a
// pixel: 4096 x 4096 pixels (64 MiB) peak near 200 MiB, which a phone's
// 256 MiB still holds.
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxPixels = std::size_t{4096} * 4096;
// Larger picture files are refused before they are read.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{32} << 20;

bool sizeWeDraw(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
           static_cast<std::size_t>(w) * static_cast<std::size_t>(h) <= kMaxPixels;
}

}  // namespace

bool decodePicture(const std::uint8_t* bytes, std::size_t size, const std::string& name, Bitmap& out,
                   std::string& error) {
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = name + ": cannot read picture (" + (size == 0 ? "empty file" : "file too large") + ")";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, len, &w, &h, &channels)) {
        error = name + ": cannot read picture (" + stbi_failure_reason() + ")";
        return false;
    }
    if (!sizeWeDraw(w, h)) {
        error = name + ": cannot read picture (" + std::to_string(w) + " x " + std::to_string(h) +
                " is not a size we draw: at most " + std::to_string(kMaxSide) + " a side and " +
                std::to_string(kMaxPixels) + " pixels)";
        return false;
    }
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(bytes, len, &w, &h, &channels, 4));
    if (!pixels) {
        error = name + ": cannot read picture (" + stbi_failure_reason() + ")";
        return false;
    }
    Bitmap bmp(w, h);
    std::memcpy(bmp.data(), pixels.get(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * sizeof(Rgba8));
    out = std::move(bmp);
    return true;
}

bool pictureSize(const std::string& path, int& width, int& height) {
    // A PNG's size is in its first 24 bytes; other formats may need more.
    std::uint8_t head[256];
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = static_cast<int>(in.gcount());
    int w = 0, h = 0, channels = 0;
    if (got <= 0 || !stbi_info_from_memory(head, got, &w, &h, &channels)) return false;
    if (!sizeWeDraw(w, h)) return false;
    width = w;
    height = h;
    return true;
}

bool loadPicture(const std::string& path, Bitmap& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!readRegularFile(path, bytes, why, kMaxPictureFileBytes)) {
        error = path + ": cannot read picture (" + why + ")";
        return false;
    }
    return decodePicture(bytes.data(), bytes.size(), path, out, error);
}

#ifdef TARNHOLD_HAS_LIBPNG
namespace {

struct PngOutput {
    std::vector<std::uint8_t>* bytes;
    char message[160];
};

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    out->bytes->insert(out->bytes->end(), data, data + size);
}

void flushNothing(png_structp) {}

[[noreturn]] void failEncoding(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: nothing between the setjmp and the
// jump may need a destructor, so this takes plain pointers only.
bool encodeRows(int width, int height, const std::uint8_t* const* rows, PngOutput& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, failEncoding, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    // Fast over small: the Sub filter alone and zlib's quickest level cost
    // a few percent of size against the filter search at level 8, and take
    // a fifth of the time.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace
#endif

bool PngWriter::encode(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& error) {
    if (bitmap.empty()) {
        error = "nothing to write (empty picture)";
        return false;
    }
    out.clear();
#ifdef TARNHOLD_HAS_LIBPNG
    rows_.resize(static_cast<std::size_t>(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y)
        rows_[static_cast<std::size_t>(y)] = reinterpret_cast<const std::uint8_t*>(&bitmap.at(0, y));
    PngOutput sink{&out, {}};
    if (!encodeRows(bitmap.width(), bitmap.height(), rows_.data(), sink)) {
        error = std::string("cannot encode PNG") + (sink.message[0] ? std::string(" (") + sink.message + ")" : "");
        return false;
    }
#else
    auto append = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* p = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(append, &out, bitmap.width(), bitmap.height(), 4, bitmap.data(),
                                bitmap.width() * static_cast<int>(sizeof(Rgba8)))) {
        error = "cannot encode PNG";
        return false;
    }
#endif
    return true;
}

bool PngWriter::save(const std::string& path, const Bitmap& bitmap, std::string& error) {
    if (!encode(bitmap, bytes_, error)) {
        error = path + ": " + error;
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (f) f.close();
    if (!f) {
        error = path + ": cannot write PNG (" + (ec ? ec.message() : std::string("cannot write the file")) + ")";
        return false;
    }
    return true;
}

bool encodePng(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& error) {
    return PngWriter().encode(bitmap, out, error);
}

bool savePng(const std::string& path, const Bitmap& bitmap, std::string& error) {
    return PngWriter().save(path, bitmap, error);
}

}  // namespace th

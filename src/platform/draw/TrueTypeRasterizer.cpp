/*
 * Turns UTF-8 text into a white bitmap whose alpha holds the glyph coverage, using stb_truetype. A
 * render opens the font at the wanted size, decodes the text, splits it into lines, measures them
 * to size the picture and then draws glyph by glyph. Measuring and drawing use the same rounded
 * advances, so a line ends where its measured width says. Loaded files and sized fonts are kept as
 * long as the rasteriser, and sized fonts point into the loaded files.
 */
#include "platform/draw/TrueTypeRasterizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

// Compiled into this file alone, with internal linkage.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "platform/core/Files.h"

namespace th {
namespace {

// Larger font files are refused before they are read.
constexpr std::size_t kMaxFontFileBytes = std::size_t{64} << 20;

// Decodes UTF-8; malformed bytes become U+FFFD, one per byte.
std::vector<int> codepoints(const std::string& s) {
    std::vector<int> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one. For 0xC3 0xA9 the length is 2, the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        int cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = p[i + static_cast<std::size_t>(k)];
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) {
            out.push_back(cp);
            i += static_cast<std::size_t>(len);
        } else {
            out.push_back(0xFFFD);
            // Advances past the lead byte only, so a valid character right after a broken sequence
            // is still decoded.
            ++i;
        }
    }
    return out;
}

// The stb info keeps a pointer into `bytes`, so the bytes must not be changed or freed while
// `info` is in use.
struct FontFile {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    bool ok = false;
    std::string error;
};

// One font file at one pixel size.
struct SizedFont {
    const FontFile* file = nullptr;
    float scale = 1;
    int ascent = 0;               // pixels above the baseline
    int lineSkip = 0;             // pixels from one line to the next
    std::map<int, int> advances;  // codepoint -> whole pixels

    // Each advance is rounded on its own and then remembered, which keeps pen positions on whole
    // pixels. For example, 1139 font units at scale 0.015625 are 17.8, so the pen moves 18. No
    // kerning is applied.
    int advance(int cp) {
        auto it = advances.find(cp);
        if (it != advances.end()) return it->second;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&file->info, cp, &adv, &lsb);
        int px = static_cast<int>(std::lround(static_cast<float>(adv) * scale));
        advances.emplace(cp, px);
        return px;
    }
    int measure(const std::vector<int>& cps) {
        int w = 0;
        for (int cp : cps) w += advance(cp);
        return w;
    }
};

class TrueTypeRasterizer final : public TextRasterizer {
public:
    std::shared_ptr<const Bitmap> render(const TextRequest& req, std::string& error) override {
        SizedFont* font = open(req.fontPath, req.pixelSize, error);
        if (!font) return nullptr;
        if (req.text.empty()) return std::make_shared<Bitmap>();
        std::vector<std::vector<int>> lines = splitLines(*font, codepoints(req.text), req.wrapWidth);
        int width = 0;
        std::vector<int> widths;
        for (const auto& line : lines) {
            widths.push_back(font->measure(line));
            width = std::max(width, widths.back());
        }
        const int skip = font->lineSkip;
        // Starts white with zero alpha, so glyphs need to write only alpha. The width is that of
        // the widest line.
        auto out = std::make_shared<Bitmap>(width, skip * static_cast<int>(lines.size()), Rgba8{255, 255, 255, 0});
        std::vector<unsigned char> glyph;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Places the line within the widest one: in a width of 101, a centred line of 60
            // starts at 20, as the half pixel is cut off.
            int pen = req.align == TextAlign::Left     ? 0
                      : req.align == TextAlign::Center ? (width - widths[i]) / 2
                                                       : width - widths[i];
            const int baseline = static_cast<int>(i) * skip + font->ascent;
            const int rowTop = static_cast<int>(i) * skip, rowBottom = rowTop + skip;
            for (int cp : lines[i]) {
                drawGlyph(*font, cp, pen, baseline, rowTop, rowBottom, *out, glyph);
                pen += font->advance(cp);
            }
        }
        return out;
    }

    // The first call for a path reads the font file. The error text is dropped here; 0 alone tells
    // the caller.
    int lineHeight(const std::string& fontPath, int pixelSize) override {
        std::string error;
        SizedFont* font = open(fontPath, pixelSize, error);
        return font ? font->lineSkip : 0;
    }

private:
    // Coverage of one glyph into the picture's alpha, clipped to its line.
    static void drawGlyph(SizedFont& font, int cp, int penX, int baseline, int rowTop, int rowBottom, Bitmap& out,
                          std::vector<unsigned char>& scratch) {
        const stbtt_fontinfo* info = &font.file->info;
        int glyphIndex = stbtt_FindGlyphIndex(info, cp);
        if (stbtt_IsGlyphEmpty(info, glyphIndex)) return;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(info, glyphIndex, font.scale, font.scale, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        // The upper limits bound the scratch buffer to 16 MiB for one glyph.
        if (gw <= 0 || gh <= 0 || gw > 4096 || gh > 4096) return;
        // The buffer is shared by all glyphs of a render to save allocations, so it is resized and
        // zeroed for each one.
        scratch.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
        stbtt_MakeGlyphBitmap(info, scratch.data(), gw, gh, gw, font.scale, font.scale, glyphIndex);
        for (int y = 0; y < gh; ++y) {
            // y0 is relative to the baseline and negative above it: with the baseline at 26 and y0
            // at -20, the glyph's first row is 6.
            const int ty = baseline + y0 + y;
            if (ty < rowTop || ty >= rowBottom || ty >= out.height()) continue;
            for (int x = 0; x < gw; ++x) {
                const int tx = penX + x0 + x;
                if (tx < 0 || tx >= out.width()) continue;
                std::uint8_t c =
                    scratch[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)];
                Rgba8& px = out.at(tx, ty);
                // Boxes of neighbouring glyphs can overlap. Taking the larger value keeps the
                // empty edge of one from erasing the ink of the other.
                px.a = std::max(px.a, c);
            }
        }
    }

    SizedFont* open(const std::string& path, int size, std::string& error) {
        // Clamped before the key is built, so sizes 0 and 1 share one entry.
        size = std::clamp(size, 1, 1024);
        const FontFile* file = load(path);
        if (!file->ok) {
            error = "cannot open font \"" + path + "\": " + file->error;
            return nullptr;
        }
        auto key = std::make_pair(path, size);
        auto it = sized_.find(key);
        if (it == sized_.end()) {
            SizedFont f;
            f.file = file;
            f.scale = stbtt_ScaleForMappingEmToPixels(&file->info, static_cast<float>(size));
            int ascent = 0, descent = 0, gap = 0;
            stbtt_GetFontVMetrics(&file->info, &ascent, &descent, &gap);
            f.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * f.scale));
            // stb gives the descent as a negative number, so subtracting it adds height. Ascent
            // 1900, descent -500 and gap 0 at scale 0.015625 make 37.5, rounded up to 38. The
            // minimum of 1 keeps a usable font from reporting 0, which means failure.
            f.lineSkip = std::max(1, static_cast<int>(std::ceil(static_cast<float>(ascent - descent + gap) * f.scale)));
            it = sized_.emplace(key, std::move(f)).first;
        }
        // Map nodes do not move, so this pointer stays valid when other sizes are added.
        return &it->second;
    }

    // Failures are stored as well: a bad path is tried once, and later calls get the same error
    // without touching the disk.
    const FontFile* load(const std::string& path) {
        auto it = files_.find(path);
        if (it != files_.end()) return it->second.get();
        auto f = std::make_unique<FontFile>();
        if (path.empty()) {
            f->error = "no font file";
        } else {
            std::string why;
            const bool read = readRegularFile(path, f->bytes, why, kMaxFontFileBytes);
            // Index 0 picks the first font when the file is a collection. Empty data must not
            // reach stb, hence the -1.
            const int offset = f->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->bytes.data(), 0);
            if (!read) f->error = why;
            else if (offset < 0 || !stbtt_InitFont(&f->info, f->bytes.data(), offset)) f->error = "not a TrueType font";
            else f->ok = true;
        }
        return files_.emplace(path, std::move(f)).first->second.get();
    }

    // Lines at "\n"; with a wrap width, each line broken at spaces so that it
    // fits (a single word wider than the width stays whole).
    static std::vector<std::vector<int>> splitLines(SizedFont& font, const std::vector<int>& text, int wrapWidth) {
        std::vector<std::vector<int>> out;
        auto begin = text.begin();
        while (true) {
            auto nl = std::find(begin, text.end(), '\n');
            std::vector<int> para(begin, nl);
            if (wrapWidth <= 0 || font.measure(para) <= wrapWidth) {
                out.push_back(std::move(para));
            } else {
                // Words are added while the line still fits, and the space at a break is dropped.
                // With 10 pixels per character and a width of 50, "aa bb cc" becomes "aa bb"
                // (exactly 50) and "cc". Leading spaces vanish in a paragraph that needs wrapping,
                // because a space is added only to a line that already has content.
                std::vector<int> line;
                auto p = para.begin();
                while (true) {
                    auto sp = std::find(p, para.end(), ' ');
                    std::vector<int> candidate = line;
                    if (!line.empty()) candidate.push_back(' ');
                    candidate.insert(candidate.end(), p, sp);
                    if (!line.empty() && font.measure(candidate) > wrapWidth) {
                        out.push_back(std::move(line));
                        line.assign(p, sp);
                    } else {
                        line = std::move(candidate);
                    }
                    if (sp == para.end()) break;
                    p = sp + 1;
                }
                out.push_back(std::move(line));
            }
            // Checked after the push, so there is at least one line, and text ending in a newline
            // gets an empty last line.
            if (nl == text.end()) break;
            begin = nl + 1;
        }
        return out;
    }

    // Held by pointer so that a FontFile keeps its address, which the sized fonts store. Neither
    // map is ever trimmed.
    std::map<std::string, std::unique_ptr<FontFile>> files_;
    std::map<std::pair<std::string, int>, SizedFont> sized_;
};

}  // namespace

std::unique_ptr<TextRasterizer> makeTrueTypeRasterizer() { return std::make_unique<TrueTypeRasterizer>(); }

}  // namespace th

/*
 * Renders text into white bitmaps that carry the glyph shapes in alpha. A request opens its font,
 * is split into lines, has each line rendered to a surface of its own, and gets these copied one
 * line skip apart into a single bitmap. Fonts are cached by path and size, failed openings
 * included, until the rasteriser is destroyed; line height queries share that cache.
 */
#include "platform/sdl/SdlTextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace th {
namespace {

class SdlTextRasterizer final : public TextRasterizer {
public:
    SdlTextRasterizer() { ready_ = TTF_WasInit() || TTF_Init() == 0; }
    ~SdlTextRasterizer() override {
        // Fonts must be closed while SDL_ttf is still running, hence before TTF_Quit. Null entries
        // are remembered failures.
        for (auto& [key, font] : fonts_) {
            if (font) TTF_CloseFont(font);
        }
        if (ready_) TTF_Quit();
    }

    std::shared_ptr<const Bitmap> render(const TextRequest& req, std::string& error) override {
        TTF_Font* font = open(req.fontPath, req.pixelSize, error);
        if (!font) return nullptr;
        // Empty text gives an empty bitmap, while null means an error. The font is opened first,
        // so a bad font is reported even for empty text.
        if (req.text.empty()) return std::make_shared<Bitmap>();
        std::vector<std::string> lines = splitLines(font, req.text, req.wrapWidth);
        const int skip = TTF_FontLineSkip(font);
        std::vector<SDL_Surface*> rendered;
        int width = 0;
        for (const std::string& line : lines) {
            // A blank line, or one that fails to render, keeps a null entry, so the index still
            // gives the line's row and the gap keeps its height.
            SDL_Surface* s = nullptr;
            if (!line.empty()) {
                SDL_Surface* raw = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
                if (raw) {
                    s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
                    SDL_FreeSurface(raw);
                }
            }
            if (s) width = std::max(width, s->w);
            rendered.push_back(s);
        }
        // The background is transparent white, not black, so linear filtering at glyph edges mixes
        // white with white and leaves no dark fringe.
        auto out = std::make_shared<Bitmap>(width, skip * static_cast<int>(lines.size()), Rgba8{255, 255, 255, 0});
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            SDL_Surface* s = rendered[i];
            if (!s) continue;
            int x0 = req.align == TextAlign::Left ? 0 : (req.align == TextAlign::Center ? (width - s->w) / 2 : width - s->w);
            int y0 = static_cast<int>(i) * skip;
            SDL_LockSurface(s);
            // The second test stops a surface taller than the line skip at the bitmap's bottom
            // edge.
            for (int y = 0; y < s->h && y0 + y < out->height(); ++y) {
                std::memcpy(&out->at(x0, y0 + y),
                            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                            static_cast<std::size_t>(s->w) * sizeof(Rgba8));
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        return out;
    }

    // Gives 0 when the font cannot be opened; the message is dropped.
    int lineHeight(const std::string& fontPath, int pixelSize) override {
        std::string error;
        TTF_Font* font = open(fontPath, pixelSize, error);
        return font ? TTF_FontLineSkip(font) : 0;
    }

private:
    TTF_Font* open(const std::string& path, int size, std::string& error) {
        if (!ready_) {
            error = std::string("SDL_ttf did not start: ") + TTF_GetError();
            return nullptr;
        }
        // Clamped before the key is made, so sizes 0 and -5 share the entry of size 1.
        size = std::clamp(size, 1, 1024);
        auto key = std::make_pair(path, size);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
            // The text is kept with the null font because later calls do not try the file again,
            // and by then TTF_GetError may tell of something else.
            if (!f) lastError_[key] = path.empty() ? "no font file" : std::string(TTF_GetError());
            it = fonts_.emplace(key, f).first;
        }
        if (!it->second) error = "cannot open font \"" + path + "\": " + lastError_[key];
        return it->second;
    }

    static int measure(TTF_Font* font, const std::string& s) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, s.c_str(), &w, &h);
        return w;
    }

    // Lines at "\n"; with a wrap width, each line broken at spaces so that it
    // fits (a single word wider than the width stays whole).
    static std::vector<std::string> splitLines(TTF_Font* font, const std::string& text, int wrapWidth) {
        std::vector<std::string> out;
        std::size_t start = 0;
        // The test includes the end position so that a trailing newline counts: "a\n" gives "a"
        // and an empty line.
        while (start <= text.size()) {
            std::size_t nl = text.find('\n', start);
            std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (wrapWidth <= 0 || measure(font, para) <= wrapWidth) {
                out.push_back(para);
            } else {
                std::string line;
                std::size_t p = 0;
                while (p <= para.size()) {
                    std::size_t sp = para.find(' ', p);
                    std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
                    std::string candidate = line.empty() ? word : line + " " + word;
                    // If "aa bb" fits but "aa bb cc" does not, "aa bb" is stored and "cc" starts
                    // the next line, the space between them dropped. The check for an empty line
                    // lets an overlong first word through without storing a blank line before it.
                    // Leading spaces vanish here, though a paragraph that fits whole keeps them.
                    if (!line.empty() && measure(font, candidate) > wrapWidth) {
                        out.push_back(line);
                        line = word;
                    } else {
                        line = candidate;
                    }
                    if (sp == std::string::npos) break;
                    p = sp + 1;
                }
                // The loop stores a line only when the next word overflows it, so the last one is
                // still pending here.
                out.push_back(line);
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return out;
    }

    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::pair<std::string, int>, std::string> lastError_;
};

}  // namespace

std::unique_ptr<TextRasterizer> makeSdlTextRasterizer() { return std::make_unique<SdlTextRasterizer>(); }

}  // namespace th

// MediaBackend: the narrow interface between the media system and a
// platform: input in, frames and sound out. Implementations: the SDL
// window (platform/sdl), the browser canvas (platform/web) and headless
// (platform/headless). A backend is also the platform's text entry
// (TextInput.h): an on-screen keyboard while a field is edited.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/draw/Screen.h"
#include "platform/input/TextInput.h"

namespace th {

class Bitmap;
class DrawList;
struct InputFrame;

class MediaBackend : public TextInputSink {
public:
    virtual ~MediaBackend() = default;
    virtual const char* name() const = 0;

    /// Drawable size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool fullscreen() const { return false; }
    virtual void resize(int width, int height, bool fullscreen) = 0;
    /// Pixels of the drawable kept clear by the device (notch, gesture bar).
    virtual SafeInsets safeInsets() const { return {}; }

    /// Fills the next frame's input; false when there is no window.
    virtual bool pollInput(InputFrame& /*frame*/) { return false; }

    /// Shows one frame (the list stays valid until the next call).
    virtual void present(const DrawList& list) = 0;
    /// Whether pictures become textures of their own that prepareTexture
    /// can make ahead of a draw.
    virtual bool makesTextures() const { return false; }
    /// Makes `picture` a texture now, as its first draw would.
    virtual void prepareTexture(const std::shared_ptr<const Bitmap>& /*picture*/) {}
    /// The last frame as a picture when the backend keeps one in memory
    /// (headless draws it on demand); nullptr otherwise.
    virtual const Bitmap* frame() { return nullptr; }

    /// Whether mixed sound is wanted (false: playback only advances).
    virtual bool wantsAudio() const { return false; }
    /// Plays mono samples at the mixer's rate after those queued before.
    virtual void queueAudio(const float* /*samples*/, std::size_t /*count*/) {}
};

}  // namespace th

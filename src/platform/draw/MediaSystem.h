// MediaSystem: the engine system behind drawing, widgets, sound, animation
// and particles. It owns the backend, chosen from EngineConfig::headless:
// the SDL window (falling back to headless, with a message, when no window
// can be opened) or the headless backend. Its frame work:
//
//   beginFrame     sound advances by the frame's unscaled time
//   beforeUpdate   widgets are laid out; pointer events, selection, typing
//   gui            animation controllers and particles advance (scaled time)
//   draw           world renderers through the main camera by drawing
//                  order, then canvases in order, then GUI labels; the frame
//                  is presented and pending captures are written
//
// Input: the app's loop asks for the next frame's input with
// Engine::pollInput (runGame does) or MediaSystem::pollWindowInput; both
// return false when there is no window. This system never polls on its own.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/CaptureQueue.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/MediaBackend.h"
#include "platform/sound/Mixer.h"
#include "platform/ui/UiSystem.h"

namespace th {

class MediaSystem final : public EngineSystem {
public:
    explicit MediaSystem(const EngineConfig& config);
    ~MediaSystem() override;

    /// The media system of the current engine, or nullptr.
    static MediaSystem* current();

    void beginFrame() override;
    void beforeUpdate() override;
    void gui() override;
    void draw() override;
    void endFrame() override;
    void sceneLoaded() override;
    bool pollInput(InputFrame& frame) override;

    /// Fills `frame` with the window's input since the last call (quit,
    /// keys, mouse, touches with their phases, typed text). Returns false,
    /// leaving `frame` alone, when there is no window (headless).
    bool pollWindowInput(InputFrame& frame) { return pollInput(frame); }

    bool headless() const { return headless_; }
    MediaBackend& backend() { return *backend_; }
    int screenWidth() const { return backend_->width(); }
    int screenHeight() const { return backend_->height(); }
    void setScreenSize(int width, int height, bool fullscreen);
    /// The backend's safe insets, or those set by setSafeInsets.
    SafeInsets safeInsets() const;
    void setSafeInsets(const SafeInsets& insets) {
        safeInsets_ = insets;
        insetsSet_ = true;
    }

    /// The draw list of the last drawn frame.
    const DrawList& lastFrame() const { return list_; }
    /// When the last frame was handed to the display (the backend's present
    /// returned): frames reach the player at these times.
    std::chrono::steady_clock::time_point presentedAt() const { return presentedAt_; }
    /// The last drawn frame as a picture, at `scale` times the screen size.
    Bitmap capture(int scale = 1);
    /// Writes the frame being made to a PNG once it is drawn (this frame's
    /// draw step, or the next one's when asked after it). A relative path
    /// is taken inside captureFolder(). The file is made off the main
    /// thread and appears whole, in the order asked (see CaptureQueue).
    void requestCapture(const std::string& path, int scale);
    /// Waits until every capture asked for is on disk (the destructor does too).
    void finishCaptures();
    /// Where relative capture paths go: the "capture.dir" setting when set,
    /// else the working folder.
    std::string captureFolder() const;

    UiSystem& ui() { return ui_; }
    Mixer& mixer() { return mixer_; }

private:
    void writeCaptures();

    bool headless_;
    bool sceneLoadedThisFrame_ = false;  // set by sceneLoaded, acted on at the end of its frame
    std::chrono::steady_clock::time_point presentedAt_;
    std::unique_ptr<MediaBackend> backend_;
    DrawList list_;
    UiSystem ui_;
    Mixer mixer_;
    std::vector<float> audio_;
    struct CaptureRequest {
        std::string path;
        int scale;
    };
    std::vector<CaptureRequest> captures_;
    CaptureQueue captureQueue_{60};  // a second of frames waiting as draw lists, not pictures
    int framesWithoutCapture_ = 60;  // up to 60: since the last capture asked for
    SafeInsets safeInsets_;
    bool insetsSet_ = false;
};

}  // namespace th

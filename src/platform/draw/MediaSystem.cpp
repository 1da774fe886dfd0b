/*
 * Turns the state of the running engine into frames, sound and capture files through one backend
 * picked at construction. The draw step rebuilds a single draw list from the visible renderers and
 * the widgets, presents it, and then hands copies to the capture queue, so list_ holds the last
 * drawn frame until the next draw. Scene loads only raise a flag, which the end of the frame turns
 * into picture decoding ahead of use. The static Screen and ScreenCapture functions at the end
 * find the current system and forward to it, with fallbacks when there is none.
 */
#include "platform/draw/MediaSystem.h"

#include "platform/draw/CaptureQueue.h"

#include <algorithm>
#include <filesystem>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/draw/Camera.h"
#include "platform/draw/InstanceList.h"
#include "platform/input/TextInput.h"
#include "platform/draw/Renderer.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/draw/Screen.h"
#include "platform/draw/TextRasterizer.h"
#include "platform/draw/WindowBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/SoftwareRenderer.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGraphic.h"
#include "platform/draw/ImageCodec.h"

namespace th {
namespace {

// After the core systems (physics) so that drawing sees their frame's work.
[[maybe_unused]] const bool kRegistered = registerEngineSystem(
    500,
    [](const EngineConfig& config) -> std::unique_ptr<EngineSystem> { return std::make_unique<MediaSystem>(config); });

// A function-local static is initialised on first use, so a backend may register from another
// file's static initialiser whatever order the files are initialised in.
WindowBackendFactory& windowFactory() {
    static WindowBackendFactory factory = nullptr;
    return factory;
}

}  // namespace

// Keeps one factory: a later call replaces the earlier one. The constant true lets the call
// initialise a namespace-scope variable.
bool registerWindowBackend(WindowBackendFactory factory) {
    windowFactory() = factory;
    return true;
}

std::unique_ptr<MediaBackend> openWindowBackend(const EngineConfig& config, std::string& error) {
    if (!windowFactory()) {
        error = "this build has no window backend";
        return nullptr;
    }
    return windowFactory()(config, error);
}

// Once this returns, backend_ is never null, which is why the other methods use it unchecked. A
// failed window also sets headless_, so headless() tells what is running and not what the config
// asked for.
MediaSystem::MediaSystem(const EngineConfig& config) : headless_(config.headless) {
    if (!headless_) {
        std::string error;
        backend_ = openWindowBackend(config, error);
        if (!backend_) {
            logError("no window (" + error + "); running headless");
            headless_ = true;
        }
    }
    if (!backend_) backend_ = std::make_unique<HeadlessBackend>(config.screenWidth, config.screenHeight);
    // Gives lastFrame() and capture() a black picture of the right size before the first draw.
    list_.reset(backend_->width(), backend_->height(), Color::black());
    TextInput::setSink(backend_.get());
}

MediaSystem::~MediaSystem() {
    // TextInput holds a plain pointer to the backend, which is destroyed after this body, so the
    // pointer is withdrawn first.
    TextInput::setSink(nullptr);
    finishCaptures();
}

MediaSystem* MediaSystem::current() {
    Engine* e = Engine::current();
    return e ? e->system<MediaSystem>() : nullptr;
}

bool MediaSystem::pollInput(InputFrame& frame) { return backend_->pollInput(frame); }

void MediaSystem::setScreenSize(int width, int height, bool fullscreen) { backend_->resize(width, height, fullscreen); }

// Insets given to setSafeInsets win over the backend's. The limits work on a copy and run at each
// call, so the stored values survive a small window and apply in full again once it grows.
SafeInsets MediaSystem::safeInsets() const {
    SafeInsets in = insetsSet_ ? safeInsets_ : backend_->safeInsets();
    // Insets larger than the screen (a window shrunk under a phone's
    // numbers) would turn the safe area inside out: each pair is cut down
    // in proportion so that a pixel stays.
    auto limit = [](float& a, float& b, int side) {
        a = std::max(a, 0.0f);
        b = std::max(b, 0.0f);
        // With a side of 101 and insets of 150 and 50, room is 100 and k is 0.5, giving 75 and 25:
        // one pixel is left between them.
        const float room = static_cast<float>(std::max(side - 1, 0));
        if (a + b > room && a + b > 0) {
            const float k = room / (a + b);
            a *= k;
            b *= k;
        }
    };
    limit(in.left, in.right, screenWidth());
    limit(in.bottom, in.top, screenHeight());
    return in;
}

void MediaSystem::beginFrame() {
    Engine* e = Engine::current();
    if (!e) return;
    bool produce = backend_->wantsAudio();
    mixer_.advance(e->clock().unscaledFrameStep(), produce, audio_);
    if (produce && !audio_.empty()) backend_->queueAudio(audio_.data(), audio_.size());
}

// Layout comes first so that the input is matched against widget positions for the current screen
// size.
void MediaSystem::beforeUpdate() {
    ui_.layout(screenWidth(), screenHeight());
    ui_.processInput(Input::frame());
}

void MediaSystem::gui() {
    Engine* e = Engine::current();
    if (!e) return;
    stepAnimators(e->clock().frameStep(), e->clock().unscaledFrameStep());
    stepParticles(e->clock().frameStep(), e->clock().unscaledFrameStep());
}

void MediaSystem::draw() {
    const int w = screenWidth(), h = screenHeight();
    Camera* cam = Camera::main();
    // Without a main camera the world is skipped, but widgets are still drawn, over black.
    list_.reset(w, h, cam ? cam->backgroundColor : Color::black());
    if (cam) {
        WorldView view{cam->transform().position().xy(), cam->pixelsPerUnit(), w, h};
        struct Item {
            const Renderer* r;
            float z;
        };
        std::vector<Item> items;
        for (const Renderer* r : InstanceList<Renderer>::instance().items()) {
            if (r->gameObject() && r->isVisible()) items.push_back({r, r->transform().position().z});
        }
        // The serial settles full ties: InstanceList moves its last entry into a removed one's
        // place and std::sort is not stable, so equal renderers could otherwise swap places
        // between frames.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
            if (a.z != b.z) return a.z > b.z;
            return a.r->serial() < b.r->serial();
        });
        for (const Item& it : items) it.r->draw(view, list_);
    }
    // Laid out again because widgets or the screen size may have changed since beforeUpdate.
    ui_.layout(w, h);
    ui_.draw(list_, w, h);
    TextInput::publishOffers();
    backend_->present(list_);
    presentedAt_ = std::chrono::steady_clock::now();
    writeCaptures();
    TextCache::instance().endFrame();
}

// Several loads within one frame lead to a single read-ahead in endFrame.
void MediaSystem::sceneLoaded() { sceneLoadedThisFrame_ = true; }

void MediaSystem::endFrame() {
    if (backend_->makesTextures()) {
        // While the next scene waits for its load (a fade-out), the
        // pictures it names become textures a little each frame, so that
        // its first draw has fewer to make.
        constexpr std::size_t kPreparedBytesPerFrame = 1u << 20;
        for (const auto& picture : Resources::takePreparedPictures(kPreparedBytesPerFrame))
            backend_->prepareTexture(picture);
    }
    if (!sceneLoadedThisFrame_) return;
    sceneLoadedThisFrame_ = false;
    // The new scene's objects are awake and show what its first frame
    // draws: the workers decode those pictures while the frame ends and the
    // next one starts, instead of the first draw decoding them one by one.
    std::vector<const Sprite*> shown;
    for (const Renderer* r : InstanceList<Renderer>::instance().items()) {
        if (r->gameObject() && r->isVisible()) shown.push_back(r->shownSprite());
    }
    for (Canvas* c : InstanceList<Canvas>::instance().items()) {
        // Only root canvases are searched, as the search through children reaches the images of
        // nested ones; visiting those too would list their sprites twice.
        if (!c->gameObject() || !c->isActiveAndEnabled() || c->rootCanvas() != c) continue;
        for (const UiImage* img : c->gameObject()->getComponentsInChildren<UiImage>()) {
            if (img->isActiveAndEnabled()) shown.push_back(img->activeSprite());
        }
    }
    Resources::readSoon(shown);
}

Bitmap MediaSystem::capture(int scale) {
    scale = std::clamp(scale, 1, 16);
    if (scale == 1) {
        // Only a scale of 1 can use the backend's own picture; larger scales are rasterised again
        // from the draw list, so they gain detail.
        if (const Bitmap* f = backend_->frame()) return *f;
    }
    // Restoring pixels changes the list, so it is done on a copy and list_ stays as it was
    // presented.
    DrawList list = list_;
    restorePixels(list);  // the window may hold some pictures only as textures
    return rasterize(list, scale);
}

std::string MediaSystem::captureFolder() const {
    std::string dir = Settings::get("capture.dir");
    return dir.empty() ? std::string(".") : dir;
}

void MediaSystem::requestCapture(const std::string& path, int scale) {
    captures_.push_back({path, std::clamp(scale, 1, 16)});
}

void MediaSystem::writeCaptures() {
    // Captures fail on the queue's side after their frame has passed, so their errors are
    // collected here on a later frame.
    for (const std::string& error : captureQueue_.takeErrors()) logError("screen capture: " + error);
    // The counter stops at 60, so the cache is released once per run of captures; it also starts
    // there, so nothing is released before the first one.
    if (captures_.empty()) {
        // A second without captures ends a run of them (S let go, a
        // recording stopped): the pixels kept for them go.
        if (framesWithoutCapture_ < 60 && ++framesWithoutCapture_ == 60) captureQueue_.releaseCache();
        return;
    }
    framesWithoutCapture_ = 0;
    auto requests = std::move(captures_);
    // A moved-from vector has unspecified contents; clearing it makes sure no request is submitted
    // twice.
    captures_.clear();
    for (const auto& req : requests) {
        std::filesystem::path p(req.path);
        // With a capture folder of "shots", "a.png" becomes "shots/a.png"; an absolute path is
        // kept.
        if (p.is_relative()) p = std::filesystem::path(captureFolder()) / p;
        // Rasterised and encoded off the frame, from a copy of its draw list.
        captureQueue_.submit(p.string(), list_, req.scale);
    }
}

void MediaSystem::finishCaptures() {
    captureQueue_.finish();
    // Read after finish() so that failures of the last captures are logged too.
    for (const std::string& error : captureQueue_.takeErrors()) logError("screen capture: " + error);
}

// --- Screen and ScreenCapture -----------------------------------------------------

int Screen::width() {
    // Tries the backend's live size, then the size in the engine's config, then the default, so
    // callers get a usable width even before an engine exists.
    if (MediaSystem* m = MediaSystem::current()) return m->screenWidth();
    Engine* e = Engine::current();
    return e ? e->config().screenWidth : kDefaultWindowWidth;
}

int Screen::height() {
    if (MediaSystem* m = MediaSystem::current()) return m->screenHeight();
    Engine* e = Engine::current();
    return e ? e->config().screenHeight : kDefaultWindowHeight;
}

bool Screen::fullScreen() {
    MediaSystem* m = MediaSystem::current();
    return m && m->backend().fullscreen();
}

void Screen::setResolution(int width, int height, bool fullScreen) {
    if (MediaSystem* m = MediaSystem::current()) m->setScreenSize(width, height, fullScreen);
}

SafeInsets Screen::safeInsets() {
    MediaSystem* m = MediaSystem::current();
    return m ? m->safeInsets() : SafeInsets{};
}

void Screen::setSafeInsets(const SafeInsets& insets) {
    if (MediaSystem* m = MediaSystem::current()) m->setSafeInsets(insets);
}

void ScreenCapture::captureScreenshot(const std::string& path, int superSize) {
    if (MediaSystem* m = MediaSystem::current()) {
        m->requestCapture(path, superSize);
    } else {
        logError("screen capture of " + path + ": no media system (create a th::Engine first)");
    }
}

}  // namespace th

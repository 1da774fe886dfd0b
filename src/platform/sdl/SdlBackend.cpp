/*
 * Runs the game's window, input, drawing and sound on SDL2. open() brings up video, window,
 * renderer and drawer in that order and fails if video, the window or the renderer cannot be had;
 * sound is optional. pollInput turns queued SDL events into one InputFrame, with keys and buttons
 * still down carried between calls in held_ and mouseHeld_. Positions reach the game in drawable
 * pixels with y up, so width_, height_ and pointScale_, kept by updateSize, enter into each
 * conversion. The factory at the end is registered during static initialisation.
 */
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/WindowBackend.h"
#include "platform/input/Input.h"
#include "platform/input/TouchTracker.h"
#include "platform/resources/Resources.h"
#include "platform/sdl/SdlDrawer.h"
#include "platform/sound/Mixer.h"

namespace th {
namespace {

// Relies on Key::F1 to Key::F12 being consecutive, as SDL's codes are: SDLK_F3 is two past SDLK_F1
// and becomes the value two past Key::F1. Keys without a mapping give Key::Unknown, which
// pollInput does not record as pressed or held.
Key keyFor(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return keyForChar(static_cast<char>('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return keyForChar(static_cast<char>('0' + (k - SDLK_0)));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_SPACE: return Key::Space;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        default: return Key::Unknown;
    }
}

// The game's order is left, right, middle, while SDL numbers the middle button before the right
// one, so the value cannot be had by subtraction. Extra buttons give -1, which must not be used as
// an index.
int mouseIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

class SdlWindowBackend final : public MediaBackend {
public:
    // Also cleans up after an open() that stopped halfway, so each step checks whether its part
    // was made. The order matters: textures go before the renderer, the renderer before its
    // window, and the subsystems last.
    ~SdlWindowBackend() override {
        if (drawer_) Resources::keepPixelsAfterUpload(true);  // pictures read from now on have no texture
        drawer_.reset();                                      // its textures belong to the renderer
        if (audio_) SDL_CloseAudioDevice(audio_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // On failure returns false with the reason in error and leaves what was already made to the
    // destructor. The order is fixed by need: the renderer needs the window, the drawer needs the
    // renderer, and updateSize asks both window and renderer.
    bool open(const EngineConfig& config, std::string& error) {
        // Touches arrive as touches only; the game reads the mouse separately.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // With this hint Android's back button arrives as an SDL_SCANCODE_AC_BACK key event, which
        // pollInput handles, instead of leaving the app.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
        // Set as soon as the subsystem is up, so that the destructor quits it even if a later step
        // fails.
        videoInit_ = true;
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                       (config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow(config.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(config.screenWidth, 1), std::max(config.screenHeight, 1), flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // The software renderer is the fallback where no accelerated one is available; it is asked
        // for without vsync.
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error = std::string("cannot create a renderer: ") + SDL_GetError();
            return false;
        }
        // The GPU holds every picture once it is a texture: the store need
        // not keep its pixels too (they are read again where needed).
        Resources::keepPixelsAfterUpload(false);
        drawer_ = std::make_unique<SdlDrawer>(renderer_, true);
        drawer_->warmUp();  // while the first scene loads, not in a frame of play
        updateSize();
        // Returns nothing to check: a machine without sound still gets a working window.
        openAudio();
        if (SDL_HasScreenKeyboardSupport()) {
            SDL_StopTextInput();  // until a field is edited: no keyboard over the game
        } else {
            SDL_StartTextInput();
        }
        return true;
    }

    // An input method places its window by the field, and a phone shows its
    // keyboard only while a field is edited. A desktop keeps text input on
    // throughout: typed shortcuts read the text outside fields too.
    void startTextInput(const TextEntry& entry) override {
        // Drawable pixels (y up) to window points (y down).
        const float toPoints = pointScale_ > 0 ? 1.0f / pointScale_ : 1.0f;
        // SDL wants the top left corner, so y is measured from the field's upper edge. With
        // height_ 1200, pointScale_ 2 and entry.max.y 1100, the top lies at (1200 - 1100) * 0.5 =
        // 50 points.
        SDL_Rect r{static_cast<int>(entry.min.x * toPoints),
                   static_cast<int>((static_cast<float>(height_) - entry.max.y) * toPoints),
                   static_cast<int>((entry.max.x - entry.min.x) * toPoints),
                   static_cast<int>((entry.max.y - entry.min.y) * toPoints)};
        // The rectangle is set even when text input is already active, as it is on a desktop, so
        // the input method follows the field being edited.
        SDL_SetTextInputRect(&r);
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    }
    void stopTextInput() override {
        if (SDL_HasScreenKeyboardSupport()) SDL_StopTextInput();
    }

    const char* name() const override { return "sdl"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

    // Width and height are in window points and are ignored for fullscreen, which takes the
    // desktop's size. Fullscreen is left before the new size is set, and the pixel size is read
    // again at once instead of waiting for the size event.
    void resize(int width, int height, bool fullscreen) override {
        SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!fullscreen) SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
        updateSize();
    }

    // Presses, releases and text are added to the frame as events arrive, while held state lives
    // in this object and is copied in once the queue is empty. A click that begins and ends
    // between two calls therefore shows as pressed and released but not held.
    bool pollInput(InputFrame& frame) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: frame.quit = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize();
                    // Losing focus ends the touches in progress, as their finger-up events may not
                    // reach this window.
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) touches_.cancelAll();
                    break;
                case SDL_KEYDOWN:
                    // The back button has its own pair of flags in the frame and leaves the case
                    // here, so it adds no key press or text.
                    if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                        frame.backPressed = true;
                        break;
                    }
                    // Auto-repeat does not count as a new press, but the editing character below
                    // is added on repeats too, so holding such a key goes on editing.
                    if (Key k = keyFor(e.key.keysym.sym); k != Key::Unknown && !e.key.repeat) {
                        frame.pressKey(k);
                        held_[static_cast<std::size_t>(k)] = true;
                    }
                    if (const char edit = editingChar(keyFor(e.key.keysym.sym))) frame.text += edit;
                    break;
                case SDL_KEYUP:
                    if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                        frame.backReleased = true;
                    } else if (Key k = keyFor(e.key.keysym.sym); k != Key::Unknown) {
                        frame.releaseKey(k);
                        held_[static_cast<std::size_t>(k)] = false;
                    }
                    break;
                case SDL_TEXTINPUT: frame.text += e.text.text; break;
                case SDL_MOUSEMOTION:
                    // Mouse events that SDL makes up from touches are skipped here and for
                    // buttons, since the same finger is already reported through touches_.
                    if (e.motion.which != SDL_TOUCH_MOUSEID) mouse_ = toPixels(e.motion.x, e.motion.y);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;
                    int i = mouseIndex(e.button.button);
                    // The position is taken before the button is checked, so a click with an
                    // unmapped button still moves the pointer.
                    mouse_ = toPixels(e.button.x, e.button.y);
                    if (i < 0) break;
                    bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    (down ? frame.mousePressed : frame.mouseReleased)[i] = true;
                    mouseHeld_[i] = down;
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // Finger positions are 0..1 of the window, y down.
                    Vec2 p{e.tfinger.x * static_cast<float>(width_),
                           (1.0f - e.tfinger.y) * static_cast<float>(height_)};
                    // The finger's id ties its events together in the tracker. The flip puts y
                    // 0.25 in a window 800 pixels high at 600.
                    if (e.type == SDL_FINGERDOWN) touches_.down(e.tfinger.fingerId, p);
                    else if (e.type == SDL_FINGERMOTION) touches_.move(e.tfinger.fingerId, p);
                    else touches_.up(e.tfinger.fingerId, p);
                    break;
                }
                default: break;
            }
        }
        // Copied after the loop, so the frame holds the state after the last event handled.
        frame.keysHeld = held_;
        for (int i = 0; i < 3; ++i) frame.mouseHeld[i] = mouseHeld_[i];
        frame.mousePosition = mouse_;
        touches_.emit(frame.touches);
        return true;
    }

    // With the vsync renderer, SDL_RenderPresent may wait for the display and so paces the caller.
    void present(const DrawList& list) override {
        drawer_->draw(list, width_, height_);
        SDL_RenderPresent(renderer_);
    }

    bool makesTextures() const override { return true; }
    void prepareTexture(const std::shared_ptr<const Bitmap>& picture) override { drawer_->prepare(picture); }

    bool wantsAudio() const override { return audio_ != 0; }

    void queueAudio(const float* samples, std::size_t count) override {
        if (!audio_) return;
        // Bound the latency: when the device has fallen behind (frames fed
        // faster than real time, e.g. --fixed-dt), drop this block.
        const Uint32 limit = static_cast<Uint32>(Mixer::kOutputRate / 4) * sizeof(float);
        // The limit is a quarter of a second of mono floats: a rate of 48000 would give 12000
        // samples, or 48000 bytes. It is checked before the block is added, so the queue can pass
        // it by up to one block.
        if (SDL_GetQueuedAudioSize(audio_) > limit) return;
        SDL_QueueAudio(audio_, samples, static_cast<Uint32>(count * sizeof(float)));
    }

private:
    // A failure here is logged and leaves audio_ at 0, which makes wantsAudio() false and
    // queueAudio() do nothing.
    void openAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logWarning(std::string("no sound: ") + SDL_GetError());
            return;
        }
        audioInit_ = true;
        SDL_AudioSpec want{};
        want.freq = Mixer::kOutputRate;
        want.format = AUDIO_F32SYS;
        // One channel, so a count of samples is also a count of frames, as the limit in queueAudio
        // assumes.
        want.channels = 1;
        want.samples = 1024;
        SDL_AudioSpec have{};
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
        if (!audio_) {
            logWarning(std::string("no sound device: ") + SDL_GetError());
            return;
        }
        // SDL opens a device paused; without this call the queued samples would not play.
        SDL_PauseAudioDevice(audio_, 0);
    }

    // Keeps the last good pixel size when the renderer reports an error or an empty size, so
    // width_ and height_ stay at least 1. The scale is pixels per window point: 1600 pixels across
    // 800 points give 2. A window width of 0 falls back to 1 instead of dividing by it.
    void updateSize() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
            width_ = w;
            height_ = h;
        }
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        pointScale_ = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1.0f;
    }

    // Window points (y down) to drawable pixels (y up).
    Vec2 toPixels(int x, int y) const {
        // The reverse of the conversion in startTextInput: at scale 2 and height 1200, the point
        // (100, 50) becomes (200, 1100).
        return {static_cast<float>(x) * pointScale_, static_cast<float>(height_) - static_cast<float>(y) * pointScale_};
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // 0 means no device is open.
    SDL_AudioDeviceID audio_ = 0;
    bool audioInit_ = false;
    bool videoInit_ = false;
    int width_ = 1, height_ = 1;
    float pointScale_ = 1;
    // Indexed by the value of Key, and kept between polls because SDL reports changes, not the
    // state of each frame.
    std::bitset<static_cast<std::size_t>(Key::Count)> held_;
    bool mouseHeld_[3] = {false, false, false};
    Vec2 mouse_;
    TouchTracker touches_;
    // Holds textures of renderer_, so the destructor resets it by hand before the renderer is
    // destroyed.
    std::unique_ptr<SdlDrawer> drawer_;
};

}  // namespace

// When open() fails, the half-built backend is destroyed on return, which releases what it had
// made; the caller gets null and the reason in error.
std::unique_ptr<MediaBackend> makeSdlWindowBackend(const EngineConfig& config, std::string& error) {
    auto b = std::make_unique<SdlWindowBackend>();
    if (!b->open(config, error)) return nullptr;
    return b;
}

namespace {
// The initialiser is here for its side effect, the registration; nothing in this file reads the
// value, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = registerWindowBackend(makeSdlWindowBackend);
}  // namespace

}  // namespace th

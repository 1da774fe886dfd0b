#include "platform/web/WebBackend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/core/AppState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/draw/WindowBackend.h"
#include "platform/input/Input.h"
#include "platform/input/TouchTracker.h"
#include "platform/sound/Mixer.h"
#include "platform/web/WebGlDrawer.h"
#include "platform/web/WebStorage.h"

// --- Web Audio: a ring of mixed samples played by a script processor ----------------

// (the JavaScript bodies below are not C++ to the formatter)
// clang-format off
EM_JS(void, th_audio_unlock, (int rate), {
    var a = Module.thAudio;
    if (!a) {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        var ctx;
        try { ctx = new AC({sampleRate: rate}); } catch (e) { ctx = new AC(); }
        a = Module.thAudio = {ctx: ctx, ring: new Float32Array(rate), read: 0, count: 0, rate: rate, pos: 0};
        var node = ctx.createScriptProcessor(2048, 0, 1);
        var step = rate / ctx.sampleRate;
        node.onaudioprocess = function(ev) {
            var out = ev.outputBuffer.getChannelData(0);
            var ring = a.ring, n = ring.length;
            for (var i = 0; i < out.length; i++) {
                if (a.count > 1) {
                    out[i] = ring[a.read];
                    a.pos += step;
                    while (a.pos >= 1 && a.count > 0) { a.pos -= 1; a.read = (a.read + 1) % n; a.count--; }
                } else {
                    out[i] = 0;
                }
            }
        };
        node.connect(ctx.destination);
        a.node = node;
    }
    if (a.ctx.state !== "running") a.ctx.resume().catch(function() {});
});

EM_JS(int, th_audio_running, (void), {
    var a = Module.thAudio;
    return a && a.ctx.state === "running" ? 1 : 0;
});

// Appends samples; a block that would push the queue past `limit` samples is dropped.
EM_JS(void, th_audio_push, (const float* samples, int count, int limit), {
    var a = Module.thAudio;
    if (!a || a.count + count > limit) return;
    var ring = a.ring, n = ring.length;
    var src = HEAPF32.subarray(samples >> 2, (samples >> 2) + count);
    var w = (a.read + a.count) % n;
    for (var i = 0; i < count && a.count < n; i++) {
        ring[w] = src[i];
        w = (w + 1) % n;
        a.count++;
    }
});

// --- page helpers ----------------------------------------------------------------

// The browser's back gesture or button: a history entry of our own is
// pushed, and going back past it is counted (and the entry pushed again).
EM_JS(void, th_back_install, (void), {
    Module.thBack = 0;
    try {
        history.pushState({tarnhold: 1}, "");
        window.addEventListener("popstate", function() {
            Module.thBack++;
            history.pushState({tarnhold: 1}, "");
        });
    } catch (e) {}
});

EM_JS(int, th_back_take, (void), {
    var n = Module.thBack || 0;
    Module.thBack = 0;
    return n;
});

EM_JS(double, th_device_pixel_ratio, (void), { return window.devicePixelRatio || 1; });

// The safe area's insets in CSS pixels, side 0 left, 1 top, 2 right, 3
// bottom: the page's #safe element is padded by env(safe-area-inset-*).
EM_JS(double, th_safe_inset, (int side), {
    var el = document.getElementById("safe");
    if (!el) return 0;
    var cs = getComputedStyle(el);
    var v = [cs.paddingLeft, cs.paddingTop, cs.paddingRight, cs.paddingBottom][side];
    return parseFloat(v) || 0;
});

// Whether the page shows its "turn your phone" screen (a touch screen held
// in landscape; the page's CSS decides).
EM_JS(int, th_turn_shown, (void), {
    var el = document.getElementById("turn");
    return el && getComputedStyle(el).display !== "none" ? 1 : 0;
});
EM_JS(int, th_window_width, (void), { return window.innerWidth; });
EM_JS(int, th_window_height, (void), { return window.innerHeight; });
// clang-format on

namespace th {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kMaxBufferPixels = 1080.0 * 1920.0;  // a drawing buffer of at most so many pixels

Key keyFor(std::string_view code, std::string_view key) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") return keyForChar(static_cast<char>(code[3]));
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return keyForChar(code[5]);
    if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
        int n = std::atoi(std::string(code.substr(1)).c_str());
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
    }
    struct Named {
        std::string_view name;
        Key key;
    };
    static constexpr Named kNamed[] = {
        {"Escape", Key::Escape},
        {"Enter", Key::Return},
        {"NumpadEnter", Key::Return},
        {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},
        {"Space", Key::Space},
        {"Delete", Key::Delete},
        {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right},
        {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down},
        {"Home", Key::Home},
        {"End", Key::End},
        {"ControlLeft", Key::LeftControl},
        {"ControlRight", Key::RightControl},
        {"ShiftLeft", Key::LeftShift},
        {"ShiftRight", Key::RightShift},
        {"AltLeft", Key::LeftAlt},
        {"AltRight", Key::RightAlt},
    };
    for (const Named& n : kNamed) {
        if (code == n.name) return n.key;
    }
    // Some phones" keyboards send no code: fall back on the key"s name.
    if (key == "Escape") return Key::Escape;
    if (key == "Enter") return Key::Return;
    if (key == "Backspace") return Key::Backspace;
    return Key::Unknown;
}

// A key's text when it types one character ("a", "7", "é"; not "Enter").
bool isPrintable(const char* key) {
    const auto* p = reinterpret_cast<const unsigned char*>(key);
    std::size_t n = std::strlen(key);
    if (n == 0 || p[0] < 0x20 || p[0] == 0x7F) return false;
    std::size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    return n == len;
}

class WebBackend final : public MediaBackend {
public:
    ~WebBackend() override {
        emscripten_html5_remove_all_event_listeners();
        drawer_.reset();
        if (context_) emscripten_webgl_destroy_context(context_);
    }

    bool open(std::string& error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_FALSE;
        attrs.stencil = EM_FALSE;
        attrs.antialias = EM_FALSE;
        attrs.premultipliedAlpha = EM_FALSE;
        attrs.preserveDrawingBuffer = EM_FALSE;
        attrs.majorVersion = 1;
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context_ <= 0) {
            error = "WebGL is not available in this browser";
            context_ = 0;
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        drawer_ = std::make_unique<WebGlDrawer>();
        if (!drawer_->init(error)) return false;
        layout();
        listen();
        th_back_install();
        return true;
    }

    const char* name() const override { return "web"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool fullscreen() const override { return true; }
    SafeInsets safeInsets() const override { return safe_; }
    // The page decides the canvas size: it always fills the window.
    void resize(int, int, bool) override { layout(); }

    bool pollInput(InputFrame& frame) override {
        if (resized_) layout();
        followTurn();
        for (int n = th_back_take(); n > 0; --n) {
            frame.backPressed = true;
            frame.backReleased = true;
        }
        frame.keysPressed |= pressed_;
        frame.keysReleased |= released_;
        pressed_.reset();
        released_.reset();
        frame.keysHeld = held_;
        for (int i = 0; i < 3; ++i) {
            frame.mousePressed[i] = mousePressed_[i];
            frame.mouseReleased[i] = mouseReleased_[i];
            frame.mouseHeld[i] = mouseHeld_[i];
            mousePressed_[i] = mouseReleased_[i] = false;
        }
        frame.mousePosition = mouse_;
        frame.text += text_;
        text_.clear();
        touches_.emit(frame.touches);
        return true;
    }

    void present(const DrawList& list) override { drawer_->draw(list, width_, height_); }

    bool wantsAudio() const override { return th_audio_running() != 0; }
    void queueAudio(const float* samples, std::size_t count) override {
        // At most a quarter second queued: a frame that ran long drops its block.
        th_audio_push(samples, static_cast<int>(count), Mixer::kOutputRate / 4);
    }

private:
    // The whole window, whatever its shape (the game's layout follows the
    // screen), with a drawing buffer in device pixels of at most
    // kMaxBufferPixels, and the safe area's insets in buffer pixels.
    void layout() {
        resized_ = false;
        const double cssW = std::max(1, th_window_width()), cssH = std::max(1, th_window_height());
        emscripten_set_element_css_size(kCanvas, cssW, cssH);
        double ratio = std::max(1.0, th_device_pixel_ratio());
        ratio = std::min(ratio, std::sqrt(kMaxBufferPixels / (cssW * cssH)));
        ratio = std::max(ratio, 1.0);
        width_ = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
        height_ = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
        emscripten_set_canvas_element_size(kCanvas, width_, height_);
        cssWidth_ = cssW;
        cssHeight_ = cssH;
        const double toBuffer = static_cast<double>(width_) / cssW;
        auto inset = [&](int side) { return static_cast<float>(th_safe_inset(side) * toBuffer); };
        safe_ = {inset(0), inset(1), inset(2), inset(3)};
    }

    // While the page asks for the phone to be turned upright the game counts
    // as in the background: a level pauses, as when the player switches apps.
    void followTurn() {
        const bool turned = th_turn_shown() != 0;
        if (turned == turned_) return;
        turned_ = turned;
        if (turned) touches_.cancelAll();
        notifyAppSuspended(turned);
    }

    // CSS pixels within the canvas (y down) to drawing-buffer pixels (y up).
    Vec2 toPixels(long x, long y) const {
        float sx = cssWidth_ > 0 ? static_cast<float>(width_ / cssWidth_) : 1.0f;
        float sy = cssHeight_ > 0 ? static_cast<float>(height_ / cssHeight_) : 1.0f;
        return {static_cast<float>(x) * sx, static_cast<float>(height_) - static_cast<float>(y) * sy};
    }

    void listen() {
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebBackend::onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebBackend::onTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebBackend::onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebBackend::onTouch);
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebBackend::onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &WebBackend::onMouse);
        emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &WebBackend::onMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebBackend::onKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebBackend::onKey);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebBackend::onResize);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebBackend::onBlur);
        emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebBackend::onVisibility);
        emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, &WebBackend::onContextLost);
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            Vec2 p = self->toPixels(t.targetX, t.targetY);
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART: self->touches_.down(t.identifier, p); break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE: self->touches_.move(t.identifier, p); break;
                default: self->touches_.up(t.identifier, p); break;
            }
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) self->touches_.cancelAll();
        // The end of a touch is a user gesture: the moment browsers let sound start.
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) unlockWebAudio();
        return EM_TRUE;  // no emulated mouse events, no scrolling or zooming
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        self->mouse_ = self->toPixels(e->targetX, e->targetY);
        int i = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && i >= 0) {
            self->mousePressed_[i] = true;
            self->mouseHeld_[i] = true;
        } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && i >= 0) {
            if (self->mouseHeld_[i]) self->mouseReleased_[i] = true;
            self->mouseHeld_[i] = false;
            unlockWebAudio();
        }
        return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
    }

    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        Key k = keyFor(e->code, e->key);
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        if (down) unlockWebAudio();
        if (k != Key::Unknown) {
            auto i = static_cast<std::size_t>(k);
            if (down && !e->repeat && !self->held_[i]) {
                self->pressed_[i] = true;
                self->held_[i] = true;
            } else if (!down) {
                self->released_[i] = true;
                self->held_[i] = false;
            }
        }
        if (down && !e->ctrlKey && !e->metaKey && isPrintable(e->key)) self->text_ += e->key;
        if (const char edit = editingChar(k); down && edit) self->text_ += edit;
        // Keep the page's own shortcuts (reload, developer tools) working.
        return k != Key::Unknown && k != Key::F5 && k != Key::F12 && !e->ctrlKey && !e->metaKey;
    }

    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
        static_cast<WebBackend*>(user)->resized_ = true;
        return EM_FALSE;
    }

    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        self->touches_.cancelAll();
        self->held_.reset();
        for (bool& b : self->mouseHeld_) b = false;
        return EM_FALSE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        if (e->hidden) {
            self->touches_.cancelAll();
            notifyAppSuspended(true);
            flushWebStorage();  // the page may never be shown again
        } else {
            notifyAppSuspended(false);
        }
        return EM_FALSE;
    }

    static EM_BOOL onContextLost(int, const void*, void*) {
        logError("the WebGL context was lost; reload the page");
        return EM_FALSE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<WebGlDrawer> drawer_;
    int width_ = 1, height_ = 1;
    double cssWidth_ = 1, cssHeight_ = 1;
    SafeInsets safe_;
    bool resized_ = false;
    bool turned_ = false;
    std::bitset<static_cast<std::size_t>(Key::Count)> held_, pressed_, released_;
    bool mouseHeld_[3] = {false, false, false};
    bool mousePressed_[3] = {false, false, false};
    bool mouseReleased_[3] = {false, false, false};
    Vec2 mouse_;
    std::string text_;
    TouchTracker touches_;
};

}  // namespace

std::unique_ptr<MediaBackend> makeWebBackend(const EngineConfig&, std::string& error) {
    auto b = std::make_unique<WebBackend>();
    if (!b->open(error)) return nullptr;
    return b;
}

void unlockWebAudio() { th_audio_unlock(Mixer::kOutputRate); }

namespace {
[[maybe_unused]] const bool kRegistered = registerWindowBackend(makeWebBackend);
}  // namespace

}  // namespace th

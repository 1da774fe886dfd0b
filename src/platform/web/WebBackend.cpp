#include "platform/web/WebBackend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/AppState.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/draw/WindowBackend.h"
#include "platform/input/Input.h"
#include "platform/input/TouchTracker.h"
#include "platform/sound/Mixer.h"
#include "platform/web/WebGlDrawer.h"
#include "platform/web/WebStorage.h"

// --- Web Audio: mixed blocks played back to back by buffer sources ------------

// (the JavaScript bodies below are not C++ to the formatter)
// clang-format off
EM_JS(void, th_audio_unlock, (int rate), {
    var a = Module.thAudio;
    if (!a) {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        var ctx;
        try { ctx = new AC({sampleRate: rate}); } catch (e) { ctx = new AC(); }
        // next: the context time the next block starts; samples: how many were scheduled.
        a = Module.thAudio = {ctx: ctx, rate: rate, next: 0, samples: 0, hidden: false, started: false};
        ctx.onstatechange = function() { if (ctx.state === "running") a.started = true; };
    }
    if (a.ctx.state === "running") a.started = true;
    else if (!a.hidden) a.ctx.resume().then(function() { a.started = true; }).catch(function() {});
});

// False until a context exists and the browser has really started it, so wantsAudio turns true
// only some time after the unlocking gesture.
EM_JS(int, th_audio_running, (void), {
    var a = Module.thAudio;
    return a && a.ctx.state === "running" ? 1 : 0;
});

// A hidden page's sound stops with the context (and its clock); it goes on
// when the page is shown, if it had been started.
EM_JS(void, th_audio_page_hidden, (int hidden), {
    var a = Module.thAudio;
    if (!a) return;
    a.hidden = !!hidden;
    if (hidden) a.ctx.suspend().catch(function() {});
    else if (a.started && a.ctx.state !== "running") a.ctx.resume().catch(function() {});
});

// Schedules a block right after the one before; a block that would queue
// more than `limit` samples ahead of the clock is dropped. After a gap (a
// stall, a suspension) playback starts over a little ahead of the clock, so
// the next late frame does not cut it.
EM_JS(void, th_audio_push, (const float* samples, int count, int limit), {
    var a = Module.thAudio;
    if (!a || count <= 0 || a.ctx.state !== "running") return;
    var ctx = a.ctx, now = ctx.currentTime;
    if (a.next < now + 0.005) a.next = now + 0.05;
    if ((a.next - now) * a.rate + count > limit) return;
    var buffer = ctx.createBuffer(1, count, a.rate);
    buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.start(a.next);
    a.next += count / a.rate;
    a.samples += count;
});

// --- the back gesture -------------------------------------------------------------

// The browser's back gesture or button steps back within the game through a
// history entry of the page's own, pushed from a gesture (browsers skip
// entries pushed without one). Going back past it is counted for the next
// frame. After that frame the entry is pushed again, unless the game took
// the back as its request to quit (the title screen): the page then goes on
// back, so the player leaves it.
EM_JS(void, th_back_install, (void), {
    var b = Module.thBack = {armed: false, pending: 0, taken: false, leave: false};
    b.arm = function() {
        if (b.armed || b.taken) return;
        try { history.pushState({tarnhold: 1}, ""); b.armed = true; } catch (e) {}
    };
    ["pointerup", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, b.arm, true);
    });
    window.addEventListener("popstate", function(e) {
        if (e.state && e.state.tarnhold) { b.armed = true; return; }  // forward onto the entry
        b.armed = false;
        b.pending++;
    });
});

// Settles the back the last frame took, then takes those since.
EM_JS(int, th_back_take, (void), {
    var b = Module.thBack;
    if (!b) return 0;
    if (b.taken) {
        b.taken = false;
        if (b.leave) history.back(); else b.arm();
    }
    b.leave = false;
    var n = b.pending;
    b.pending = 0;
    if (n > 0) b.taken = true;
    return n;
});

// A request to quit: the page is left if it answers a back gesture (and
// ignored otherwise: a page is not closed by its game).
EM_JS(void, th_back_leave, (void), {
    var b = Module.thBack;
    if (b && b.taken) b.leave = true;
});

// --- text entry: a text element over the field being edited ----------------------

// The element (#text-entry in the page, or made here) takes the phone's
// keyboard, its input methods and a hardware keyboard alike. Whatever
// changes its value (typing, a composition as it grows, swipe typing, an
// autocorrection) goes to the game as its difference from the game's
// text: Backspaces for the characters that changed at the end, then the new
// ones ("\r" for Enter or "Done"). The game's text, with its limit applied,
// is put back into the element between compositions.
EM_JS(void, th_text_install, (void), {
    var el = document.getElementById("text-entry");
    if (!el) {
        el = document.createElement("input");
        el.id = "text-entry";
        document.body.appendChild(el);
    }
    el.type = "text";
    el.setAttribute("autocomplete", "off");
    el.setAttribute("autocorrect", "off");
    el.setAttribute("autocapitalize", "off");
    el.setAttribute("spellcheck", "false");
    el.setAttribute("enterkeyhint", "done");
    el.hidden = true;
    // Backspace and Return as the game's editing characters (no escapes: the body is a C string).
    var BS = String.fromCharCode(8), CR = String.fromCharCode(13);
    var t = Module.thText = {el: el, active: false, stopping: false, composing: false, game: "", queue: ""};
    t.commit = function() {
        var had = Array.from(t.game), now = Array.from(el.value), same = 0;
        while (same < had.length && same < now.length && had[same] === now[same]) same++;
        t.queue += BS.repeat(had.length - same) + now.slice(same).join("");
        t.game = el.value;
    };
    el.addEventListener("compositionstart", function() { t.composing = true; });
    el.addEventListener("compositionend", function() { t.composing = false; t.commit(); });
    el.addEventListener("input", function() { t.commit(); });
    el.addEventListener("keydown", function(e) {
        // Enter that confirms a composition is the input method's.
        if (e.key !== "Enter" || e.isComposing || e.keyCode === 229) return;
        e.preventDefault();
        t.commit();
        t.queue += CR;
    });
    // Over the field on the page, wherever the page puts the canvas.
    t.place = function() {
        if (!t.rect) return;
        var c = Module.canvas, r = c.getBoundingClientRect(), q = t.rect;
        var sx = r.width / c.width, sy = r.height / c.height;
        el.style.left = (r.left + q[0] * sx) + "px";
        el.style.top = (r.top + (c.height - q[3]) * sy) + "px";
        el.style.width = Math.max(1, (q[2] - q[0]) * sx) + "px";
        el.style.height = Math.max(1, (q[3] - q[1]) * sy) + "px";
    };
    window.addEventListener("resize", t.place);
    // A phone opens its keyboard only for a focus inside the tap's own
    // event: a tap on a field the game offers focuses the element at once,
    // before the game starts the edit in its next frame.
    t.targets = [];
    t.early = 0;
    Module.canvas.addEventListener("touchend", function(e) {
        var p = e.changedTouches[0];
        if (t.active || !p || e.touches.length > 0) return;
        var c = Module.canvas, r = c.getBoundingClientRect();
        var x = (p.clientX - r.left) * c.width / r.width, y = c.height - (p.clientY - r.top) * c.height / r.height;
        for (var i = 0; i < t.targets.length; i++) {
            var q = t.targets[i];
            if (x < q[0] || x > q[2] || y < q[1] || y > q[3]) continue;
            t.rect = q;
            t.place();
            el.hidden = false;
            el.focus({preventScroll: true});
            t.early = 1;
            return;
        }
    });
    el.addEventListener("blur", function() {
        // Focus moved elsewhere in the page (not the page to the background): the edit is over.
        if (t.active && !t.stopping && document.hasFocus()) t.queue += CR;
    });
});

// Shows the element over the field (pixels of the drawing buffer, y up) and
// focuses it, or follows a change of the field.
EM_JS(void, th_text_start, (float x0, float y0, float x1, float y1, const char* text, int caret, int limit), {
    var t = Module.thText;
    if (!t) return;
    var el = t.el;
    t.rect = [x0, y0, x1, y1];
    t.place();
    if (limit > 0) el.maxLength = limit; else el.removeAttribute("maxlength");
    var value = UTF8ToString(text);
    if (t.queue === "") {
        t.game = value;
        if (!t.composing && el.value !== value) {
            el.value = value;
            var at = Array.from(value).slice(0, caret).join("").length;
            el.setSelectionRange(at, at);
        }
    }
    el.hidden = false;
    t.active = true;
    t.early = 0;
    if (document.activeElement !== el) el.focus({preventScroll: true});
});

// The places a tap starts an edit: min and max corners, pixels, y up.
EM_JS(void, th_text_offer, (const float* corners, int count), {
    var t = Module.thText;
    if (!t) return;
    var f = HEAPF32.subarray(corners >> 2, (corners >> 2) + count * 2);
    t.targets = [];
    for (var i = 0; i + 3 < f.length; i += 4) t.targets.push([f[i], f[i + 1], f[i + 2], f[i + 3]]);
});

// A focus ahead of the game that the game did not take up in the tap's
// frame (the tap went elsewhere after all) is undone.
EM_JS(void, th_text_settle, (void), {
    var t = Module.thText;
    if (!t || !t.early) return;
    if (t.active) {
        t.early = 0;
    } else if (++t.early > 2) {
        t.early = 0;
        t.el.blur();
        t.el.hidden = true;
    }
});

// Hides the element; the phone's keyboard closes with its focus.
EM_JS(void, th_text_stop, (void), {
    var t = Module.thText;
    if (!t || !t.active) return;
    t.active = false;
    t.stopping = true;
    t.el.blur();
    t.stopping = false;
    t.el.hidden = true;
    t.composing = false;
    t.queue = "";
});

EM_JS(int, th_text_focused, (void), {
    var t = Module.thText;
    return t && t.active && document.activeElement === t.el ? 1 : 0;
});

// The bytes of what was typed since the last take (UTF-8, without the end).
EM_JS(int, th_text_pending, (void), {
    var t = Module.thText;
    return t ? lengthBytesUTF8(t.queue) : 0;
});

EM_JS(void, th_text_take, (char* out, int size), {
    var t = Module.thText;
    stringToUTF8(t.queue, out, size);
    t.queue = "";
});

// --- page helpers ----------------------------------------------------------------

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

// Turns a DOM key code, which names the physical key, into a Key: "KeyA" passes 'A' and "Digit7"
// passes '7' to keyForChar. The key argument is used only when the code matches nothing.
Key keyFor(std::string_view code, std::string_view key) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") return keyForChar(static_cast<char>(code[3]));
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return keyForChar(code[5]);
    if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
        // atoi needs a terminated string, hence the copy. "F12" gives 12, while "Fn" gives 0 and
        // falls through to the table. The cast relies on F1 to F12 being consecutive in Key.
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
    // The first UTF-8 byte tells how long the character is. "é" starts with 0xC3, so it needs 2
    // bytes and has 2. "Enter" starts with a one-byte character but has 5 bytes, so it is a key
    // name and not text.
    std::size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    return n == len;
}

class WebBackend final : public MediaBackend {
public:
    ~WebBackend() override {
        setQuitHandler(nullptr);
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
        th_text_install();
        setQuitHandler([] { th_back_leave(); });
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
        th_text_settle();
        if (th_back_take() > 0) {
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
        if (const int typed = th_text_pending(); typed > 0) {
            std::string entered(static_cast<std::size_t>(typed) + 1, '\0');
            th_text_take(entered.data(), typed + 1);
            entered.resize(static_cast<std::size_t>(typed));
            frame.text += entered;
        }
        frame.text += text_;
        text_.clear();
        touches_.emit(frame.touches);
        return true;
    }

    void present(const DrawList& list) override {
        if (!contextLost_) drawer_->draw(list, width_, height_);
    }

    void startTextInput(const TextEntry& entry) override {
        th_text_start(entry.min.x, entry.min.y, entry.max.x, entry.max.y, entry.text.c_str(), entry.caret,
                      entry.characterLimit);
    }
    void stopTextInput() override { th_text_stop(); }
    void offerTextInput(const std::vector<Vec2>& corners) override {
        std::vector<float> xy;
        xy.reserve(corners.size() * 2);
        for (Vec2 p : corners) {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        th_text_offer(xy.data(), static_cast<int>(corners.size()));
    }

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
        updateSuspended();
    }

    // CSS pixels within the canvas (y down) to drawing-buffer pixels (y up).
    Vec2 toPixels(long x, long y) const {
        // A 360 x 640 box with a 720 x 1280 buffer has a scale of 2, so the point (90, 160)
        // becomes (180, 960). The test guards against a box floored to zero.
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
        emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, &WebBackend::onContextRestored);
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The list holds every finger on the screen; only those this event is about are passed
            // on.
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
        // The DOM numbers the buttons left 0, middle 1, right 2. The frame's order here is left 0,
        // right 1, middle 2, and other buttons give -1 and are ignored.
        int i = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && i >= 0) {
            self->mousePressed_[i] = true;
            self->mouseHeld_[i] = true;
        } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && i >= 0) {
            // A release counts only if its press was seen on the canvas and not already dropped by
            // onBlur.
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
        // While the text element has the focus it takes the typing (and
        // hands it over as the element's input): the keys go to it.
        if (th_text_focused()) return EM_FALSE;
        if (down && !e->ctrlKey && !e->metaKey && isPrintable(e->key)) self->text_ += e->key;
        if (const char edit = editingChar(k); down && edit) self->text_ += edit;
        // Keep the page's own shortcuts (reload, developer tools) working.
        return k != Key::Unknown && k != Key::F5 && k != Key::F12 && !e->ctrlKey && !e->metaKey;
    }

    // Only sets a flag, so a burst of resize events costs one layout at the next poll.
    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
        static_cast<WebBackend*>(user)->resized_ = true;
        return EM_FALSE;
    }

    // Without focus the page gets no key-up, so everything held is dropped here or it would stay
    // held. No release edges are recorded for these keys and buttons.
    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        self->touches_.cancelAll();
        self->held_.reset();
        for (bool& b : self->mouseHeld_) b = false;
        return EM_FALSE;
    }

    // The app is in the background while the page is hidden, has no
    // picture to show or asks to be turned upright (a level pauses, and
    // stays paused until the player resumes it).
    void updateSuspended() const { notifyAppSuspended(hidden_ || contextLost_ || turned_); }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        self->hidden_ = e->hidden != 0;
        th_audio_page_hidden(self->hidden_ ? 1 : 0);
        if (self->hidden_) self->touches_.cancelAll();
        self->updateSuspended();
        if (self->hidden_) flushWebStorage();  // the page may never be shown again
        return EM_FALSE;
    }

    // A phone drops the GPU context of a page in the background when short
    // of memory. Preventing the event's default lets the browser restore it.
    static EM_BOOL onContextLost(int, const void*, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        logWarning("the WebGL context was lost; the picture comes back when the browser restores it");
        self->contextLost_ = true;
        self->updateSuspended();
        return EM_TRUE;
    }

    // A restored context has none of the old shaders, buffers or textures:
    // a new drawer makes them again, uploading pictures as they are drawn.
    static EM_BOOL onContextRestored(int, const void*, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        emscripten_webgl_make_context_current(self->context_);
        self->drawer_->abandon();
        auto drawer = std::make_unique<WebGlDrawer>();
        std::string error;
        if (!drawer->init(error)) {
            logError("the WebGL context came back unusable: " + error);
            return EM_TRUE;
        }
        self->drawer_ = std::move(drawer);
        self->contextLost_ = false;
        self->updateSuspended();
        logInfo("the WebGL context was restored");
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<WebGlDrawer> drawer_;
    int width_ = 1, height_ = 1;
    double cssWidth_ = 1, cssHeight_ = 1;
    SafeInsets safe_;
    bool resized_ = false;
    bool turned_ = false;
    bool hidden_ = false;
    bool contextLost_ = false;
    // held_ is the present state; pressed_ and released_ collect changes since the last poll.
    std::bitset<static_cast<std::size_t>(Key::Count)> held_, pressed_, released_;
    bool mouseHeld_[3] = {false, false, false};
    bool mousePressed_[3] = {false, false, false};
    bool mouseReleased_[3] = {false, false, false};
    Vec2 mouse_;
    // UTF-8 typed since the last poll, with the characters of editing keys mixed in, in typing
    // order.
    std::string text_;
    TouchTracker touches_;
};

}  // namespace

// On failure the half-opened backend is destroyed here, which also frees its context, and the
// caller gets nullptr with the reason in error.
std::unique_ptr<MediaBackend> makeWebBackend(const EngineConfig&, std::string& error) {
    auto b = std::make_unique<WebBackend>();
    if (!b->open(error)) return nullptr;
    return b;
}

// The first call creates the context and later ones only resume it if it is not running, so input
// handlers can call it on each gesture.
void unlockWebAudio() { th_audio_unlock(Mixer::kOutputRate); }

namespace {
// Registers the backend during static initialisation, before main runs. The variable exists only
// for that side effect.
[[maybe_unused]] const bool kRegistered = registerWindowBackend(makeWebBackend);
}  // namespace

}  // namespace th

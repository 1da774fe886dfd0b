// Helpers for widget tests: building canvases and widgets in code, and
// pointer input frames.
#pragma once

#include "platform/draw/MediaTestSupport.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace th::test {

class UiTest : public MediaTest {
protected:
    Canvas* canvas(int order = 0, bool scaled = true) {
        GameObject* o = engine->world().create("Canvas");
        auto* c = o->addComponent<Canvas>();
        c->sortingOrder = order;
        c->scaleWithScreen = scaled;
        return c;
    }
    /// A widget object with a layout under `parent`: fixed size at an
    /// offset from the parent's centre (canvas units).
    RectLayout* widget(const std::string& name, GameObject* parent, Vec2 size, Vec2 at = {0, 0}) {
        GameObject* o = engine->world().create(name, parent);
        auto* r = o->addComponent<RectLayout>();
        r->sizeDelta = size;
        r->anchoredPosition = at;
        return r;
    }
    /// Stretches `r` over its parent.
    static void stretch(RectLayout* r) {
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
    }
    static InputFrame mouse(Vec2 at, bool pressed = false, bool held = false, bool released = false) {
        InputFrame f;
        f.mousePosition = at;
        f.mousePressed[0] = pressed;
        f.mouseHeld[0] = held || pressed;
        f.mouseReleased[0] = released;
        return f;
    }
    /// Presses and releases the left button at `at` over two frames.
    void click(Vec2 at) {
        frame(0.02, mouse(at, true));
        frame(0.02, mouse(at, false, false, true));
    }
};

}  // namespace th::test

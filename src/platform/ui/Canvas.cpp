/*
 * Keeps live canvases in a shared instance list, works out how many screen pixels one canvas unit
 * covers, and finds the outermost canvas above an object. The scale is recomputed only when the
 * screen size or a scaling field differs from the cached inputs.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/InstanceList.h"
#include "platform/draw/Screen.h"

namespace th {

Canvas::Canvas() : serial_(nextInstanceSerial()) { InstanceList<Canvas>::instance().add(this); }
Canvas::~Canvas() { InstanceList<Canvas>::instance().remove(this); }

float Canvas::scaleFactor() const {
    if (!scaleWithScreen || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const ScaleInputs now{Screen::width(), Screen::height(), referenceResolution, matchWidthOrHeight, screenMatchMode};
    if (now == scaleFrom_) return scale_;
    float w = static_cast<float>(now.width) / referenceResolution.x;
    float h = static_cast<float>(now.height) / referenceResolution.y;
    float m = clamp01(matchWidthOrHeight);
    // A zero ratio has no finite logarithm, and layout divides by this factor, so an empty screen
    // falls back to 1.
    if (w <= 0 || h <= 0) {
        scale_ = 1;
    } else if (screenMatchMode == ScreenMatchMode::Expand) {
        scale_ = std::min(w, h);
    } else {
        // Blend in log space so that, e.g., half as wide and twice as tall
        // meet at 1 with m = 0.5.
        scale_ = std::exp2(std::log2(w) * (1 - m) + std::log2(h) * m);
    }
    scaleFrom_ = now;
    return scale_;
}

// The walk goes on past the first canvas found, so with several nested ones the outermost wins;
// with none above, it is this canvas.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o; o = o->parent()) {
        if (auto* c = o->getComponent<Canvas>()) root = c;
    }
    return root;
}

TH_COMPONENT(Canvas) {
    type.field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("scaleWithScreen", &Canvas::scaleWithScreen);
}

}  // namespace th

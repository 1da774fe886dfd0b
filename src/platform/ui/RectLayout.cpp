/*
 * Places widgets by anchors: a parent rectangle, in the parent's local units, gives each widget a
 * pivot point and a size. Rectangles are derived by recursing up to the root canvas, while
 * positions are written to the transform by applyTo and setPosition. Both remember what they
 * wrote, so a later difference shows that other code moved the transform.
 */
#include "platform/ui/RectLayout.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace th {

UiRect RectLayout::anchorSpace(const UiRect& parent) const {
    if (!fitSafeArea) return parent;
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    const float h = static_cast<float>(std::max(Screen::height(), 1));
    const SafeInsets in = Screen::safeInsets();
    const Vec2 s = parent.size();
    // Insets are screen pixels, so they are taken as fractions of the screen: 20 of 540 pixels
    // trims 40 units from a 1080-unit parent.
    return {{parent.min.x + s.x * in.left / w, parent.min.y + s.y * in.bottom / h},
            {parent.max.x - s.x * in.right / w, parent.max.y - s.y * in.top / h}};
}

Vec2 RectLayout::anchorReference(const UiRect& whole) const {
    const UiRect parent = anchorSpace(whole);
    Vec2 s = parent.size();
    Vec2 lo{parent.min.x + s.x * anchorMin.x, parent.min.y + s.y * anchorMin.y};
    Vec2 hi{parent.min.x + s.x * anchorMax.x, parent.min.y + s.y * anchorMax.y};
    return {lerp(lo.x, hi.x, pivot.x), lerp(lo.y, hi.y, pivot.y)};
}

// The result is relative to the widget's own pivot. Stretched over a 1000-unit parent with
// sizeDelta.x -40 and pivot.x 0.5, the span is 960, from -480 to 480.
UiRect RectLayout::rectIn(const UiRect& whole) const {
    Vec2 s = anchorSpace(whole).size();
    Vec2 span{s.x * (anchorMax.x - anchorMin.x) + sizeDelta.x, s.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return {{-span.x * pivot.x, -span.y * pivot.y}, {span.x * (1 - pivot.x), span.y * (1 - pivot.y)}};
}

UiRect RectLayout::rect() const {
    GameObject* p = gameObject()->parent();
    return rectIn(p ? uiRectOf(*p) : uiRectOf(*gameObject()));
}

void RectLayout::applyTo(const UiRect& parent) {
    Vec3 lp = transform().localPosition();
    Vec2 ref = anchorReference(parent);
    // Before the first write there is nothing to compare with, so anchoredPosition wins over the
    // transform's initial place.
    if (written_ && (lp.x != lastWritten_.x || lp.y != lastWritten_.y)) {
        // Code moved the transform since the last pass: the layout follows.
        anchoredPosition = Vec2{lp.x, lp.y} - ref;
    }
    Vec3 np{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, lp.z};
    transform().setLocalPosition(np);
    lastWritten_ = np;
    written_ = true;
}

Vec2 RectLayout::position() const {
    placeCanvasOf(*gameObject());
    GameObject* p = gameObject()->parent();
    Vec3 lp = transform().localPosition();
    // A transform moved since the last write is newer than anchoredPosition, so it is read
    // directly; otherwise the place is computed afresh, so changed anchors count before the next
    // pass.
    if (!p || (written_ && (lp.x != lastWritten_.x || lp.y != lastWritten_.y))) return transform().position().xy();
    Vec2 local = anchorReference(uiRectOf(*p)) + anchoredPosition;
    return p->transform().transformPoint({local.x, local.y, lp.z}).xy();
}

void RectLayout::setPosition(Vec2 screen) {
    placeCanvasOf(*gameObject());
    Vec3 z = transform().position();
    transform().setPosition({screen.x, screen.y, z.z});
    GameObject* p = gameObject()->parent();
    if (!p) return;
    Vec3 lp = transform().localPosition();
    anchoredPosition = Vec2{lp.x, lp.y} - anchorReference(uiRectOf(*p));
    // Recording this write keeps the next applyTo from treating it as an outside move and
    // overwriting an anchoredPosition set in between.
    lastWritten_ = lp;
    written_ = true;
}

Affine2 RectLayout::toScreen() const {
    placeCanvasOf(*gameObject());
    return uiToScreen(*gameObject());
}

UiRect RectLayout::screenRect() const {
    Affine2 m = toScreen();
    UiRect r = rect();
    // All four corners are needed, since a turned widget's extremes may lie at any of them.
    Vec2 c[4] = {m.apply(r.min), m.apply({r.max.x, r.min.y}), m.apply(r.max), m.apply({r.min.x, r.max.y})};
    UiRect out{c[0], c[0]};
    for (const Vec2& p : c) {
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
    }
    return out;
}

UiRect uiRectOf(const GameObject& object) {
    if (auto* c = object.getComponent<Canvas>(); c && c->rootCanvas() == c) {
        float s = c->scaleFactor();
        // Dividing by the factor turns pixels into units: 540 pixels at scale 0.5 span -540 to
        // 540.
        Vec2 half{static_cast<float>(Screen::width()) * 0.5f / s, static_cast<float>(Screen::height()) * 0.5f / s};
        return {-half, half};
    }
    GameObject* p = object.parent();
    if (auto* r = object.getComponent<RectLayout>()) return r->rectIn(p ? uiRectOf(*p) : UiRect{});
    if (!p) return {};
    // A plain object covers its parent's rectangle.
    UiRect pr = uiRectOf(*p);
    // Subtracting the local position re-expresses the parent's rectangle around this object's
    // origin; its own turn and scale are not considered.
    Vec2 lp = object.transform().localPosition().xy();
    return {pr.min - lp, pr.max - lp};
}

// Transforming the origin and both unit points yields the map's offset and axes, parents included.
Affine2 uiToScreen(const GameObject& object) {
    const Transform& t = object.transform();
    Vec3 o = t.transformPoint({0, 0, 0});
    Vec3 x = t.transformPoint({1, 0, 0}) - o;
    Vec3 y = t.transformPoint({0, 1, 0}) - o;
    return {x.x, x.y, y.x, y.y, o.x, o.y};
}

TH_COMPONENT(RectLayout) {
    type.field("anchorMin", &RectLayout::anchorMin)
        .field("anchorMax", &RectLayout::anchorMax)
        .field("anchoredPosition", &RectLayout::anchoredPosition)
        .field("sizeDelta", &RectLayout::sizeDelta)
        .field("pivot", &RectLayout::pivot)
        .field("fitSafeArea", &RectLayout::fitSafeArea);
}

}  // namespace th

// RectLayout: the rectangle of a widget on its canvas: anchors in the
// parent's rectangle, an offset of the pivot from the anchors, a size and a
// pivot. Units are canvas units (see Canvas.h); position() and
// setPosition() speak screen pixels (origin bottom left, y up).
//
//   anchorMin == anchorMax: a fixed-size rectangle whose pivot sits at
//   anchoredPosition from the anchor point; sizeDelta is its size.
//   anchorMin != anchorMax: the rectangle stretches with the parent;
//   sizeDelta is added to the anchored span.
//
// With fitSafeArea the anchors are taken in the screen's safe area instead
// of the whole parent rectangle (meant for a child of a root canvas, which
// spans the screen): a stretched safe-area object keeps its children clear
// of a phone's notch and gesture bar.
//
// The object's transform local position follows the layout (and moving the
// transform in code moves the layout), rotation and scale come from the
// transform (a panel's children pop by their scale).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Affine2.h"

namespace th {

class RectLayout : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // canvas units from the anchor reference point to the pivot
    Vec2 sizeDelta{100, 100};     // canvas units
    Vec2 pivot{0.5f, 0.5f};       // 0..1 of this rectangle
    bool fitSafeArea = false;     // anchors in the screen's safe area part of the parent

    /// The rectangle in this object's own units (pivot at the origin).
    UiRect rect() const;
    /// Screen position of the pivot, in pixels.
    Vec2 position() const;
    /// Moves the pivot to a screen position in pixels.
    void setPosition(Vec2 screen);
    /// Corners of the rectangle on the screen (pixels, y up): bounds of the
    /// turned and scaled rectangle.
    UiRect screenRect() const;
    /// This object's local units to screen pixels.
    Affine2 toScreen() const;

    /// The anchor reference point and the rectangle in the parent's units
    /// (used by the UI system's layout pass).
    Vec2 anchorReference(const UiRect& parent) const;
    UiRect rectIn(const UiRect& parent) const;

    /// Layout pass: places the transform from the layout, first taking over
    /// a position that code set on the transform since the last pass.
    void applyTo(const UiRect& parent);

private:
    /// The rectangle the anchors are taken in: the parent's, or its safe part.
    UiRect anchorSpace(const UiRect& parent) const;

    Vec3 lastWritten_{};
    bool written_ = false;
};

/// The rectangle of an object in its own units: its RectLayout's, a root
/// canvas's screen area, or its parent's for other objects.
UiRect uiRectOf(const GameObject& object);
/// Local units of `object` to screen pixels (y up).
Affine2 uiToScreen(const GameObject& object);

}  // namespace th

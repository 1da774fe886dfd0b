// Canvas: a switchable layer of widgets drawn over the world. Canvases are
// drawn in order of sortingOrder (then creation order); disabling the
// component (or hiding its object) hides the layer and stops its events.
//
// A canvas spans the screen. Its units scale from the reference resolution
// to the window: a factor between width ratio and height ratio chosen by
// matchWidthOrHeight (0 width, 1 height, blended logarithmically), so a
// 1080 x 1920 layout fills a 540 x 960 window at half size. In Expand mode
// the factor is the smaller ratio instead: the canvas is then at least the
// reference resolution in both directions, so widgets anchored to its edges
// never leave the screen on a taller, wider or turned screen. The UI system
// owns the canvas object's transform (placed at the screen centre, scaled
// by the factor), so widgets' transform positions read in screen pixels.
// A canvas under another canvas is part of it (only its on/off counts).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

namespace th {

/// How a canvas's units follow the screen's shape.
enum class ScreenMatchMode {
    MatchWidthOrHeight,  // a blend of the width and height ratios (matchWidthOrHeight)
    Expand,              // the smaller ratio: the reference fits inside the screen
};

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    int sortingOrder = 0;                  // higher is drawn on top
    Vec2 referenceResolution{1080, 1920};  // layout units of a full screen
    float matchWidthOrHeight = 0.5f;       // 0 match width, 1 match height
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    bool scaleWithScreen = true;  // false: one unit is one pixel

    /// Screen pixels per canvas unit for the current screen.
    float scaleFactor() const;
    /// The canvas this one belongs to (itself for a root canvas).
    Canvas* rootCanvas();
    std::uint64_t serial() const { return serial_; }

private:
    template <class T>
    friend class InstanceList;
    std::size_t instanceSlot_ = 0;
    std::uint64_t serial_;
    // The last scale worked out and what it was worked out from: layout asks
    // for it many times a frame, and the blend takes a log and a power.
    struct ScaleInputs {
        int width = -1, height = -1;
        Vec2 reference;
        float match = 0;
        ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
        bool operator==(const ScaleInputs&) const = default;
    };
    mutable ScaleInputs scaleFrom_;
    mutable float scale_ = 1;
};

}  // namespace th

TH_ENUM_NAMES(th::ScreenMatchMode, "MatchWidthOrHeight", "Expand");

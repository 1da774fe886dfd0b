// Enumerations and small timing helpers shared by the panels, the animators
// and the props.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/GameTypes.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

/// How a panel comes into view and goes away.
enum class PanelAnim : std::int32_t {
    Slide = 0,  // the panel moves across the screen
    Pop = 1,    // the panel's direct children scale between 0 and 1
};

/// Resting place of a sliding panel's centre.
enum class SlidePos : std::int32_t {
    Bottom = 0,  // below the screen: (origin x, -H)
    Top = 1,     // above the screen: (origin x, 1.5 H)
    Right = 2,   // centre on the right edge: (W, origin y)
    Left = 3,    // left of the screen: (-W, origin y)
    Center = 4,  // the origin (W div 2, H div 2)
};

TH_ENUM_NAMES(PanelAnim, "Slide", "Pop");
TH_ENUM_NAMES(SlidePos, "Bottom", "Top", "Right", "Left", "Center");

namespace ui_timing {

/// Progress `elapsed / duration` of a timed phase. A phase of no length
/// counts as not begun at its first instant and as long over afterwards, so
/// scene data with a zero duration finishes at once instead of producing
/// NaN positions.
inline float fraction(float elapsed, float duration) {
    if (duration > 0) return elapsed / duration;
    return elapsed > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

/// The looping decorations' factor (sin(phase) + 1) / 2, limited to 0..1.
inline float swing(float phase) { return th::clamp01((std::sin(phase) + 1.0f) * 0.5f); }

}  // namespace ui_timing

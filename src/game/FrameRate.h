// Per-frame rules on a clock. Several of the game's motions were tuned as a
// step or a share of the remaining way per frame at 60 frames a second;
// these helpers turn such a constant into what it gives over any length of
// frame, so a phone that draws at 90, 120 or 144 Hz sees the same motion in
// the same time, and a frame of 1/60 s gives exactly the tuned step.
#pragma once

#include <algorithm>
#include <cmath>

namespace game_time {

/// Frames a second the per-frame constants were tuned at.
inline constexpr float kTunedFrameRate = 60;

/// The longest frame a per-frame rule takes in one go, in seconds: the
/// clock's cap on the scaled frame step, applied to real time as well, so
/// a page that was hidden for a minute does not jump a fade or a camera
/// push to its end in one frame.
inline constexpr float kLongestFrame = 1.0f / 3.0f;

/// `seconds` counted in tuned frames: 1 for a frame of 1/60 s, 2 for two,
/// 0.5 for a frame of 1/120 s. Negative lengths count as 0.
inline float tunedFrames(float seconds) { return std::clamp(seconds, 0.0f, kLongestFrame) * kTunedFrameRate; }

/// Share of the remaining way covered in `seconds` by a motion that covers
/// `perFrame` (0..1) of it in each tuned frame: `perFrame` itself for a
/// frame of 1/60 s, and two frames of 1/120 s end where one of 1/60 s does.
inline float approachShare(float perFrame, float seconds) {
    const float k = std::clamp(perFrame, 0.0f, 1.0f);
    if (k >= 1) return seconds > 0 ? 1.0f : 0.0f;
    return 1.0f - std::pow(1.0f - k, tunedFrames(seconds));
}

}  // namespace game_time

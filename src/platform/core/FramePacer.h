// FramePacer: holds a window's loop to a steady frame rate when the display
// does not (no vsync, or a virtual display). Frames are due at fixed points
// of the steady clock, one period apart, so whatever a frame spends outside
// the game (polling input, presenting, the sleep's own overshoot) comes out
// of its budget instead of adding to the period. The last stretch before a
// deadline is waited out without sleeping, since a sleep can wake late.
// A loop that falls more than a frame behind starts counting afresh rather
// than rushing frames to catch up.
#pragma once

#include <chrono>

namespace th {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(double framesPerSecond = 60.0);

    /// Waits until the next frame is due.
    void wait();
    /// When the next frame is due.
    Clock::time_point deadline() const { return deadline_; }

private:
    Clock::duration period_;
    Clock::time_point deadline_;
};

}  // namespace th

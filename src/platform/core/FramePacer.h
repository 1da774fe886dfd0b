// FramePacer: holds a window's loop to a steady frame rate when the display
// does not (no vsync, or a virtual display). Frames are due at fixed points
// of the steady clock, one period apart, so whatever a frame spends outside
// the game (polling input, presenting, the sleep's own overshoot) comes out
// of its budget instead of adding to the period. The last stretch before a
// deadline (`spin`) is waited out without sleeping, since a sleep can wake
// late; a pacer with no spin only sleeps, so its waits cost no CPU time.
// A loop that falls more than a frame behind starts counting afresh rather
// than rushing frames to catch up.
#pragma once

#include <chrono>

namespace th {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // More than a sleep usually overshoots by on a loaded desktop, little
    // enough to cost no real work.
    static constexpr std::chrono::microseconds kDefaultSpin{1500};

    explicit FramePacer(double framesPerSecond = 60.0, std::chrono::microseconds spin = kDefaultSpin);

    /// Waits until the next frame is due.
    void wait();
    /// When the next frame is due.
    Clock::time_point deadline() const { return deadline_; }

private:
    Clock::duration period_;
    Clock::duration spin_;
    Clock::time_point deadline_;
};

}  // namespace th

// TouchTracker: turns a platform's raw finger events into per-frame touches
// with phases. A finger reports Began on its first frame, Moved on frames
// it moved, Stationary on frames it did not, and Ended (or Canceled) on the
// frame after it lifted, and is then forgotten. A finger that goes down
// and up within one frame still reports Began, then Ended the next frame,
// so no tap is lost. Finger ids are small numbers: the lowest one free.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/Input.h"

namespace th {

class TouchTracker {
public:
    /// `device` is the platform's finger id; positions are screen pixels, y up.
    void down(std::int64_t device, Vec2 position);
    void move(std::int64_t device, Vec2 position);
    void up(std::int64_t device, Vec2 position);
    /// Every finger is lost (the window lost focus): they report Canceled.
    void cancelAll();

    /// Appends this frame's touches to `out`, in the order the fingers went
    /// down, and moves on to the next frame.
    void emit(std::vector<Touch>& out);
    std::size_t activeCount() const { return fingers_.size(); }

private:
    struct Finger {
        std::int64_t device = 0;
        int id = 0;
        Vec2 position;
        bool began = true;   // not reported yet
        bool moved = false;  // since the last report
        bool lifted = false;
        bool canceled = false;
    };
    Finger* find(std::int64_t device);
    std::vector<Finger> fingers_;
};

}  // namespace th

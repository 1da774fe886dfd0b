#include "platform/core/FramePacer.h"

#include <thread>

namespace th {

FramePacer::FramePacer(double framesPerSecond, std::chrono::microseconds spin)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond))),
      spin_(spin),
      deadline_(Clock::now()) {}

void FramePacer::wait() {
    deadline_ += period_;
    auto now = Clock::now();
    if (now > deadline_ + period_) {
        deadline_ = now;  // far behind (a load, a stop in a debugger): no burst of frames
        return;
    }
    if (now + spin_ < deadline_) std::this_thread::sleep_until(deadline_ - spin_);
    while (Clock::now() < deadline_) std::this_thread::yield();
}

}  // namespace th

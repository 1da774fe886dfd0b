#include "platform/core/FramePacer.h"

#include <thread>

namespace th {
namespace {

// How long before a deadline sleeping stops: more than a sleep usually
// overshoots by on a loaded desktop, little enough to cost no real work.
constexpr std::chrono::microseconds kSpin{1500};

}  // namespace

FramePacer::FramePacer(double framesPerSecond)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond))),
      deadline_(Clock::now()) {}

void FramePacer::wait() {
    deadline_ += period_;
    auto now = Clock::now();
    if (now > deadline_ + period_) {
        deadline_ = now;  // far behind (a load, a stop in a debugger): no burst of frames
        return;
    }
    if (now + kSpin < deadline_) std::this_thread::sleep_until(deadline_ - kSpin);
    while (Clock::now() < deadline_) std::this_thread::yield();
}

}  // namespace th

#include "platform/core/Clock.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"

namespace th {

namespace {
// Fixed steps are due when the fixed clock is behind the frame clock by a
// whole step; the tolerance keeps steps like 0.02 from being lost to
// rounding after many frames.
constexpr double kStepTolerance = 1e-7;
// A frame never runs more fixed steps than this (the frame step cap already
// bounds it; this guards a huge fixed-step/frame-step ratio).
constexpr int kMaxFixedStepsPerFrame = 64;
// The most real time one frame advances the clock by: a day.
constexpr double kMaxRealTimeStep = 86400;
}  // namespace

void Clock::beginFrame(double realDelta) {
    // One capped frame step for everything that works per frame (the
    // mixer, animators, particles, the scaled clock): a stall, a clock that
    // jumps, a tab back from a night in the background or a replay's "dt":
    // 1e300 moves them by one capped frame, never by the gap. Real time is
    // a clock of seconds (waits, a notice's few seconds): it takes the gap,
    // up to a day a frame, so that it stays a number a float holds.
    if (!(realDelta > 0)) realDelta = 0;  // NaN too
    ++frameNumber_;
    realTime_ += std::min(realDelta, kMaxRealTimeStep);
    realFrameStep_ = captureFrameRate_ > 0 ? 1.0 / captureFrameRate_ : std::min(realDelta, kMaxRealTimeStep);
    realDelta = std::min(realDelta, maxFrameStep_);
    unscaledFrameStep_ = captureFrameRate_ > 0 ? 1.0 / captureFrameRate_ : realDelta;
    double step = unscaledFrameStep_ * timeScale_;  // a time scale above 1 is capped here
    if (step > maxFrameStep_) step = maxFrameStep_;
    frameStep_ = step;
    levelTime_ += step;
    fixedStepsThisFrame_ = 0;
}

bool Clock::nextFixedStep() {
    if (timeScale_ <= 0 || fixedStepsThisFrame_ >= kMaxFixedStepsPerFrame) {
        inFixedStep_ = false;
        return false;
    }
    // The fixed clock follows the scaled level time in whole steps: at time
    // scale 0.5 steps come half as often, at 0 not at all.
    if (fixedLevelTime_ + fixedStep_ > levelTime_ + kStepTolerance) {
        inFixedStep_ = false;
        return false;
    }
    fixedLevelTime_ += fixedStep_;
    ++fixedStepsThisFrame_;
    inFixedStep_ = true;
    return true;
}

void Clock::resetLevel() {
    levelTime_ = 0;
    fixedLevelTime_ = 0;
}

static Clock& currentClock() {
    Engine* e = Engine::current();
    TH_ASSERT(
        e, "th::Time reads the clock of the running th::Engine: create the Engine before any component reads the time");
    return e->clock();
}

float Time::levelTime() { return currentClock().levelTime(); }
float Time::frameStep() { return currentClock().frameStep(); }
float Time::unscaledFrameStep() { return currentClock().unscaledFrameStep(); }
float Time::fixedStep() { return currentClock().fixedStep(); }
float Time::realTime() { return currentClock().realTime(); }
std::int64_t Time::frameNumber() { return currentClock().frameNumber(); }
float Time::timeScale() { return currentClock().timeScale(); }
void Time::setTimeScale(float scale) { currentClock().setTimeScale(scale); }
int Time::captureFrameRate() { return currentClock().captureFrameRate(); }
void Time::setCaptureFrameRate(int rate) { currentClock().setCaptureFrameRate(rate); }

}  // namespace th

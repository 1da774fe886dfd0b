// The game clock, told the time by the frame loop. Pure arithmetic: no
// system clock is read here.
//
// Words: level time (scaled seconds since the scene was loaded), frame step
// (scaled seconds of this frame, capped), unscaled frame step, fixed step
// (constant), real time (unscaled seconds since start-up), frame number,
// time scale, and the capture frame rate (when set, every frame advances the
// game clock by 1 / rate instead of the real delta).
#pragma once

#include <cstdint>

#include "platform/core/Assert.h"

namespace th {

/// Seconds per fixed step unless the engine is configured otherwise: 50
/// steps a second.
inline constexpr double kDefaultFixedStep = 0.02;

class Clock {
public:
    /// Both steps in seconds, above 0.
    explicit Clock(double fixedStep = kDefaultFixedStep, double maxFrameStep = 1.0 / 3.0)
        : fixedStep_(fixedStep), maxFrameStep_(maxFrameStep) {
        TH_ASSERT(fixedStep > 0,
                  "th::Clock: the fixed step is seconds per step and must be above 0 (0.02 gives 50 steps a second)");
        TH_ASSERT(
            maxFrameStep > 0,
            "th::Clock: the frame-step cap is seconds and must be above 0 (1/3 keeps a stall from skipping the game ahead)");
    }

    /// Starts a frame after `realDelta` seconds of real time (0 when
    /// negative or NaN): the unscaled and the scaled frame step are at most
    /// the frame-step cap, real time advances by the delta, at most a day.
    void beginFrame(double realDelta);
    /// True while the scaled clock owes a fixed step; each true advances the
    /// fixed clock by one step. Level time then reads the fixed clock until
    /// endFixedSteps().
    bool nextFixedStep();
    void endFixedSteps() { inFixedStep_ = false; }
    /// A scene was loaded: level time starts again from 0.
    void resetLevel();

    float levelTime() const { return static_cast<float>(inFixedStep_ ? fixedLevelTime_ : levelTime_); }
    float frameStep() const { return static_cast<float>(inFixedStep_ ? fixedStep_ : frameStep_); }
    float unscaledFrameStep() const { return static_cast<float>(unscaledFrameStep_); }
    /// The real seconds this frame covers, uncapped (up to a day; a frame
    /// of the capture rate while frames are captured at a fixed rate): what
    /// a clock of real seconds adds up.
    double realFrameStep() const { return realFrameStep_; }
    float fixedStep() const { return static_cast<float>(fixedStep_); }
    float realTime() const { return static_cast<float>(realTime_); }
    double realTimePrecise() const { return realTime_; }
    std::int64_t frameNumber() const { return frameNumber_; }
    float timeScale() const { return static_cast<float>(timeScale_); }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int captureFrameRate() const { return captureFrameRate_; }
    void setCaptureFrameRate(int rate) { captureFrameRate_ = rate < 0 ? 0 : rate; }
    bool inFixedStep() const { return inFixedStep_; }
    void setFixedStep(double seconds) { fixedStep_ = seconds > 0 ? seconds : fixedStep_; }

private:
    double fixedStep_;
    double maxFrameStep_;
    double levelTime_ = 0;
    double fixedLevelTime_ = 0;
    double frameStep_ = 0;
    double realFrameStep_ = 0;
    double unscaledFrameStep_ = 0;
    double realTime_ = 0;
    double timeScale_ = 1;
    std::int64_t frameNumber_ = 0;
    int captureFrameRate_ = 0;
    bool inFixedStep_ = false;
    int fixedStepsThisFrame_ = 0;
};

/// The current engine's clock, in the words the game uses.
struct Time {
    static float levelTime();
    static float frameStep();
    static float unscaledFrameStep();
    static float fixedStep();
    static float realTime();
    static std::int64_t frameNumber();
    static float timeScale();
    static void setTimeScale(float scale);
    static int captureFrameRate();
    static void setCaptureFrameRate(int rate);
};

}  // namespace th

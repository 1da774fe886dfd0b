// Mixer: turns the playing sound sources into one mono stream. The media
// system calls advance() once per frame with the frame's unscaled time; the
// window backend plays the result on the audio device, the headless backend
// drops it (playback still advances).
#pragma once

#include <cstdint>
#include <vector>

namespace th {

class Mixer {
public:
    static constexpr int kOutputRate = 44100;          // samples per second
    static constexpr double kMaxAdvanceSeconds = 1.0;  // one advance() mixes at most this much

    /// Advances every playing source by `seconds` (rounded to whole samples
    /// on a running total, so no time is lost between frames), at most
    /// kMaxAdvanceSeconds (0 for a negative or NaN delta). With
    /// `produce`, fills `out` with the mix; otherwise only advances.
    void advance(double seconds, bool produce, std::vector<float>& out);
    /// Master volume 0..1: the "sound.volume" setting, read again when the
    /// settings change.
    float volume() const;
    std::int64_t samplesAdvanced() const { return produced_; }

private:
    double totalSeconds_ = 0;
    std::int64_t produced_ = 0;
    mutable unsigned volumeRevision_ = ~0u;
    mutable float volume_ = 1;
};

}  // namespace th

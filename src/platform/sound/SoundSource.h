// SoundSource: plays one clip at a time on its object, with a volume, a
// pitch (done by resampling: pitch 2 plays twice as fast and an octave up,
// and lasts half as long) and looping. Playback advances on unscaled time
// in whole output samples, in the window and in headless mode alike, so
// isPlaying() and time() are exact in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"

namespace th {

struct AudioClip;

class SoundSource : public Component {
public:
    SoundSource();
    ~SoundSource() override;

    const AudioClip* clip = nullptr;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; 0 or less is silent and stands still
    bool loop = false;
    bool playOnAwake = true;  // play the clip when the source becomes enabled
    bool mute = false;        // silent, but playback still advances

    /// Plays the clip from the start (restarts it when already playing). A
    /// looping source whose clip is still arriving (AudioClip::arriving)
    /// counts as playing and starts when the samples are there.
    void play();
    /// Plays the clip from the start after `seconds` of unscaled time;
    /// isPlaying() is true from the call on.
    void playDelayed(float seconds);
    void stop();
    /// Playing or waiting for a delayed start.
    bool isPlaying() const { return playing_; }
    /// Position in the clip in seconds (clip time: pitch does not change it).
    float time() const;
    void setTime(float seconds);

    void onEnable() override;
    void onDisable() override;

    // --- used by the mixer ----------------------------------------------
    /// Advances playback by `frames` output samples at `outputRate`, adding
    /// the sound times `gain` into `out` (nullptr: advance only).
    void mixInto(float* out, std::size_t frames, int outputRate, float gain);

private:
    bool waitsForSamples() const;

    template <class T>
    friend class InstanceList;
    std::size_t instanceSlot_ = 0;
    bool playing_ = false;
    double position_ = 0;           // in clip samples
    std::int64_t delayFrames_ = 0;  // output samples before a delayed start
    double pendingDelay_ = -1;      // seconds of a delay not yet converted (rate known at mixing)
};

}  // namespace th

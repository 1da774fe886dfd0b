#include "platform/sound/SoundSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Settings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/InstanceList.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/Mixer.h"

namespace th {
namespace {

// Adds `step` to `position` up to `count` times, stopping after the addition
// that reaches `end`; returns the additions made. The result is bit for bit
// that of adding one at a time: while the sums stay in one binade they are
// all rounded to the same grid, so every addition adds the same amount,
// unless the step lies exactly halfway between grid points (ties round to
// even, the amount alternates, and those additions are made one by one).
std::size_t advanceSilently(double& position, double step, double end, std::size_t count) {
    constexpr std::int64_t top = std::int64_t{1} << 53;  // the binade's top on its grid
    std::size_t done = 0;
    while (done < count) {
        if (position > 0 && position >= step && step > 0) {
            int e = 0;
            std::frexp(position, &e);                     // position in [2^(e-1), 2^e)
            const double unit = std::ldexp(1.0, e - 53);  // spacing of doubles there
            const double q = step / unit;                 // exact: a power-of-two scaling
            const double whole = std::floor(q);
            const auto at = static_cast<std::int64_t>(position / unit);
            // Every sum must stay below the binade's top, with a grid point to spare.
            const std::int64_t room = top - 2 - (static_cast<std::int64_t>(whole) + 1) - at;
            if (q - whole != 0.5 && room >= 0) {
                const auto inc = static_cast<std::int64_t>(q - whole > 0.5 ? whole + 1 : whole);
                if (inc > 0) {
                    std::int64_t k = room / inc + 1;
                    if (end < std::ldexp(1.0, e)) {
                        const auto endAt = static_cast<std::int64_t>(std::ceil(end / unit));
                        k = std::min(k, endAt > at ? (endAt - at + inc - 1) / inc : 1);
                    }
                    k = std::min(k, static_cast<std::int64_t>(count - done));
                    position = static_cast<double>(at + k * inc) * unit;
                    done += static_cast<std::size_t>(k);
                    if (position >= end) return done;
                    continue;
                }
            }
        }
        position += step;
        ++done;
        if (position >= end) return done;
    }
    return done;
}

}  // namespace

SoundSource::SoundSource() { InstanceList<SoundSource>::instance().add(this); }
SoundSource::~SoundSource() { InstanceList<SoundSource>::instance().remove(this); }

void SoundSource::play() {
    position_ = 0;
    delayFrames_ = 0;
    pendingDelay_ = -1;
    playing_ = clip != nullptr && (clip->frameCount() > 0 || waitsForSamples());
}

bool SoundSource::waitsForSamples() const {
    // Music (a loop) starts once its file arrives; a one-off sound that is
    // not here yet is simply not heard.
    return loop && clip && clip->arriving;
}

void SoundSource::playDelayed(float seconds) {
    // play() has to come first because it clears any pending delay.
    play();
    if (playing_) pendingDelay_ = std::max(0.0f, seconds);
}

void SoundSource::stop() {
    playing_ = false;
    position_ = 0;
    delayFrames_ = 0;
    pendingDelay_ = -1;
}

float SoundSource::time() const {
    if (!clip || clip->sampleRate <= 0) return 0;
    return static_cast<float>(position_ / clip->sampleRate);
}

void SoundSource::setTime(float seconds) {
    if (!clip || clip->sampleRate <= 0) return;
    position_ =
        std::clamp(static_cast<double>(seconds) * clip->sampleRate, 0.0, static_cast<double>(clip->frameCount()));
}

void SoundSource::onEnable() {
    if (playOnAwake && clip) play();
}

void SoundSource::onDisable() { stop(); }

void SoundSource::mixInto(float* out, std::size_t frames, int outputRate, float gain) {
    if (!playing_) return;
    if (!clip || clip->frameCount() == 0) {
        playing_ = waitsForSamples();
        return;
    }
    if (pendingDelay_ >= 0) {
        delayFrames_ = std::llround(pendingDelay_ * outputRate);
        pendingDelay_ = -1;
    }
    std::size_t i = 0;
    if (delayFrames_ > 0) {
        auto wait = static_cast<std::size_t>(std::min<std::int64_t>(delayFrames_, static_cast<std::int64_t>(frames)));
        delayFrames_ -= static_cast<std::int64_t>(wait);
        i = wait;
    }
    if (pitch <= 0) return;
    const std::vector<std::int16_t>& s = clip->samples;
    const double n = static_cast<double>(clip->frameCount());
    const double step = static_cast<double>(pitch) * clip->sampleRate / outputRate;
    // Samples still on their way play as silence: the clip's time moves on
    // as it would with them, whenever they arrive.
    const float g = mute || s.empty() ? 0.0f : gain * std::clamp(volume, 0.0f, 1.0f) / AudioClip::kFullScale;
    if (!out || !(g > 0)) {
        // Nothing to hear (no audio device, or silent): only the playback
        // position moves, exactly as the loop below would move it.
        while (i < frames) {
            i += advanceSilently(position_, step, n, frames - i);
            if (position_ < n) continue;
            if (!loop) {
                playing_ = false;
                position_ = 0;
                return;
            }
            position_ = std::fmod(position_, n);
        }
        return;
    }
    for (; i < frames; ++i) {
        if (out && g > 0) {
            // Linear interpolation between neighbouring samples: the
            // resampling that makes pitch work.
            auto k = static_cast<std::size_t>(position_);
            float frac = static_cast<float>(position_ - static_cast<double>(k));
            float a = static_cast<float>(s[k]);
            float b = static_cast<float>(k + 1 < s.size() ? s[k + 1] : (loop ? s[0] : std::int16_t{0}));
            out[i] += (a + (b - a) * frac) * g;
        }
        position_ += step;
        if (position_ >= n) {
            if (loop) {
                position_ = std::fmod(position_, n);
            } else {
                playing_ = false;
                position_ = 0;
                return;
            }
        }
    }
}

float Mixer::volume() const {
    if (volumeRevision_ != Settings::revision()) {
        volume_ = std::clamp(Settings::getFloat("sound.volume"), 0.0f, 1.0f);
        volumeRevision_ = Settings::revision();
    }
    return volume_;
}

void Mixer::advance(double seconds, bool produce, std::vector<float>& out) {
    // The clock caps a frame's delta already; a direct caller's huge or NaN
    // delta still mixes at most a second of samples per source.
    totalSeconds_ += seconds > 0 ? std::min(seconds, kMaxAdvanceSeconds) : 0.0;
    auto due = std::llround(totalSeconds_ * kOutputRate) - produced_;
    out.clear();
    if (due <= 0) return;
    produced_ += due;
    auto frames = static_cast<std::size_t>(due);
    if (produce) out.assign(frames, 0.0f);
    float master = volume();
    // Sources may stop themselves while mixing; the list itself only changes
    // when components are created or destroyed, which mixing never does.
    for (SoundSource* s : InstanceList<SoundSource>::instance().items()) {
        s->mixInto(produce ? out.data() : nullptr, frames, kOutputRate, master);
    }
    if (produce) {
        for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    }
}

TH_COMPONENT(SoundSource) {
    type.field("clip", &SoundSource::clip)
        .field("volume", &SoundSource::volume)
        .field("pitch", &SoundSource::pitch)
        .field("loop", &SoundSource::loop)
        .field("playOnAwake", &SoundSource::playOnAwake)
        .field("mute", &SoundSource::mute)
        .method("play", &SoundSource::play)
        .method("playDelayed", &SoundSource::playDelayed)
        .method("stop", &SoundSource::stop);
}

}  // namespace th

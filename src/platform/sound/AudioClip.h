// AudioClip: a sound in memory, as mono 16-bit samples at its own rate (half
// the memory of floats; the mixer converts while it mixes). Read
// from WAV files (PCM 8/16/24/32-bit or 32-bit float) or Ogg Vorbis files,
// mono or more channels (mixed down), and kept in the resource store for the
// whole run. A clip lasts at most kMaxClipFrames samples after the mix-down
// (five minutes at 48 kHz, 5 min 26 s at 44.1 kHz: 28.8 MB); a longer one
// is refused from its header, before it is decoded. A long clip (music)
// can be in use before its samples are: its length comes from the file's
// header, and it plays as silence until the samples arrive.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace th {

struct AudioClip {
    static constexpr float kFullScale = 32768.0f;              // a sample of this size is full scale (1)
    static constexpr std::size_t kMaxClipFrames = 14'400'000;  // samples a clip may hold

    std::string name;                   // store name, e.g. "CannonShot"
    int sampleRate = 44100;             // samples per second
    std::vector<std::int16_t> samples;  // mono, full scale = kFullScale
    // The file is on its way (the web build's packs): no samples yet, filled
    // in place when it arrives. A looping source started on it waits for them.
    bool arriving = false;
    std::size_t arrivingFrames = 0;  // while `samples` is empty: the length of the samples still decoded

    /// Samples the clip lasts: those it holds, or those still on their way.
    std::size_t frameCount() const { return samples.empty() ? arrivingFrames : samples.size(); }

    /// A level (full scale = 1) as a sample, rounded, clipped to full scale.
    static std::int16_t toSample(float level) {
        const float v = std::round(std::clamp(level, -1.0f, 1.0f) * kFullScale);
        return static_cast<std::int16_t>(std::min(v, kFullScale - 1));
    }
    /// Sample `i` as a level (full scale = 1).
    float level(std::size_t i) const { return static_cast<float>(samples[i]) / kFullScale; }

    /// Length in seconds.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0.0f;
    }
    double lengthPrecise() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

/// Reads a sound file, WAV or Ogg Vorbis by its first bytes (not by its name).
/// Returns false with `error` naming the file and the fault.
bool readSoundFile(const std::string& path, AudioClip& clip, std::string& error);
/// The sample rate and length (in samples, after the mix-down) of a sound
/// file, from its header and page structure without decoding its audio.
/// Returns false with `error` as readSoundFile would for a file it refuses
/// on those grounds (too long included).
bool readSoundLength(const std::string& path, int& sampleRate, std::size_t& frames, std::string& error);
/// A WAV file in memory; `name` is used in messages. Faults: not RIFF/WAVE,
/// no fmt or data chunk, unsupported encoding, cut short.
bool readWav(const std::vector<unsigned char>& bytes, const std::string& name, AudioClip& clip, std::string& error);
/// An Ogg Vorbis file in memory; `name` is used in messages. Faults: not Ogg,
/// pages damaged or cut short, no end-of-stream page, headers or audio the
/// decoder refuses.
bool readOggVorbis(const std::vector<unsigned char>& bytes, const std::string& name, AudioClip& clip,
                   std::string& error);

namespace detail {
/// Why a clip of `frames` samples at `rate` is refused as too long.
std::string clipTooLong(std::size_t frames, int rate);
/// readSoundLength of an Ogg Vorbis file in memory.
bool oggVorbisLength(const std::vector<unsigned char>& bytes, const std::string& name, int& sampleRate,
                     std::size_t& frames, std::string& error);
}  // namespace detail

/// Clip fields in data: the clip's store name, or null. An unknown name is
/// logged with the file and path and reads as none.
template <>
struct FieldCodec<const AudioClip*> {
    static void read(const AudioClip*& v, const Json& j, LoadContext& ctx);
    static Json write(const AudioClip* const& v, DumpContext&) { return v ? Json(v->name) : Json(nullptr); }
};

}  // namespace th

// The generator's small synthesiser: oscillators with pitch glides, ADSR
// envelopes, a state-variable filter, Karplus-Strong plucks, a few drums, echo
// and reverb. Everything renders into float buffers at 44.1 kHz (full scale = 1).
//
// A buffer may be a loop: writes past its end wrap to the start, and the
// effects run over it twice so their tails carry across the seam, which makes
// a music track play on seamlessly when it repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen::synth {

constexpr double kRate = 44100;

/// A mono sample buffer, optionally circular.
class Buffer {
public:
    Buffer(double seconds, bool loop = false);
    /// Adds `v` at sample `index`; outside the buffer it wraps (loop) or is dropped.
    void add(long index, float v);
    long size() const { return long(data_.size()); }
    bool loop() const { return loop_; }
    std::vector<float>& data() { return data_; }
    const std::vector<float>& data() const { return data_; }
    /// Adds `other` scaled by `gain`, starting at `seconds`.
    void mixIn(const Buffer& other, double seconds = 0, double gain = 1);

private:
    std::vector<float> data_;
    bool loop_;
};

enum class Wave { Sine, Triangle, Saw, Square, Pulse, Noise };

/// Attack (s), exponential decay time constant (s) toward `sustain` (0..1), and
/// a linear release (s) after the gate closes.
struct Env {
    double attack = 0.005;
    double decay = 0.2;
    double sustain = 1;
    double release = 0.05;
};

/// Filter modes of the state-variable filter.
enum class Filter { None, LowPass, BandPass, HighPass };

/// One note or noise event.
struct Tone {
    Wave wave = Wave::Sine;
    double freq = 440;   // Hz at the start
    double freqEnd = 0;  // Hz reached after `glide` seconds; 0 = no glide
    double glide = 0;    // s; 0 = the gate length
    double gate = 0.2;   // s the note is held before release
    double amp = 0.5;
    Env env;
    double vibratoHz = 0;
    double vibratoDepth = 0;  // semitones
    double vibratoDelay = 0;  // s before vibrato sets in
    double detuneCents = 0;   // adds a second oscillator this far sharp
    Filter filter = Filter::None;
    double cutoff = 2000;    // Hz at the start
    double cutoffEnd = 0;    // Hz at the end of the gate; 0 = constant
    double resonance = 0.2;  // 0 = none .. 0.95 = ringing
    uint64_t seed = 1;       // noise seed
};

/// Renders `tone` starting at `seconds`.
void render(Buffer& out, double seconds, const Tone& tone);

/// Karplus-Strong plucked string; `brightness` 0..1 sets how fast high partials die.
void pluck(Buffer& out, double seconds, double freq, double amp, double duration, double brightness, uint64_t seed);

/// A bell: a few inharmonic sine partials with exponential decay.
void bell(Buffer& out, double seconds, double freq, double amp, double decay);

// Drums, tuned for the game's mixes.
void kick(Buffer& out, double seconds, double amp);
void snare(Buffer& out, double seconds, double amp, uint64_t seed);
void hat(Buffer& out, double seconds, double amp, double length, uint64_t seed);
void tom(Buffer& out, double seconds, double freq, double amp);
void shaker(Buffer& out, double seconds, double amp, uint64_t seed);

/// Feedback echo; on a loop buffer the echoes of the end arrive at the start.
void echo(Buffer& buf, double delay, double feedback, double wet);
/// Small-room reverb (parallel combs into all-passes), `wet` 0..1.
void reverb(Buffer& buf, double wet, double size = 0.8);
/// Feed-forward compressor: above `threshold` the level grows 1/`ratio` as
/// fast. Attack and release in seconds.
void compress(Buffer& buf, double threshold, double ratio, double attack = 0.003, double release = 0.1);
/// Removes any DC offset (a gentle high-pass far below hearing).
void removeDc(Buffer& buf);
/// Soft saturation: tanh(drive · x) / tanh(drive).
void saturate(Buffer& buf, double drive);
/// Scales so the largest |sample| equals `peak`.
void normalize(Buffer& buf, double peak);
/// Scales so the root-mean-square level equals `rms`.
void normalizeRms(Buffer& buf, double rms);
/// Rounds peaks off smoothly so no sample reaches `ceiling`: c · tanh(x / c).
void softClip(Buffer& buf, double ceiling);
/// Largest |sample|.
double peakOf(const Buffer& buf);
/// Short linear fades at both ends so a one-shot clip starts and ends at zero.
void fadeEdges(Buffer& buf, double fadeIn = 0.002, double fadeOut = 0.02);

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double midiHz(double note);

}  // namespace assetgen::synth

/*
 * Builds sounds by adding notes into a Buffer and then reshaping the finished samples in place.
 * The drums only fill in one or two Tones and pass them to render, which chains oscillator, filter
 * and envelope; pluck and bell compute their own samples. Voices write through Buffer::add, so
 * they overlap by summing and wrap on a loop. Effects that remember earlier samples run through
 * runCircular, while the gain and tanh stages work directly on the data. An effect touches only
 * what is already in the buffer, so voices have to be added before it.
 */
#include "assetgen/Synth.h"

#include <algorithm>
#include <cmath>

#include "assetgen/Rng.h"

namespace assetgen::synth {
namespace {

// Zavalishin's topology-preserving state-variable filter: stable under fast
// cutoff sweeps, which the sound effects use a lot.
class Svf {
public:
    // The clamps keep tan() finite, with a cutoff of at most 19845 Hz, and keep the damping k
    // between 2 and 0.04, so it never reaches zero. Both limits apply on each sample because the
    // cutoff may move during a note.
    float step(float x, double cutoff, double resonance, Filter mode) {
        const double g = std::tan(M_PI * std::clamp(cutoff, 10.0, kRate * 0.45) / kRate);
        const double k = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.98);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + g * a1 * v3;
        const double v2 = ic2_ + g * v1;
        // The integrator states advance only after v1 and v2 have been computed from the old ones.
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        switch (mode) {
            case Filter::LowPass: return float(v2);
            case Filter::BandPass: return float(v1);
            case Filter::HighPass: return float(x - k * v1 - v2);
            case Filter::None: break;
        }
        return x;
    }

private:
    double ic1_ = 0, ic2_ = 0;
};

// Phase counts cycles, not radians, and may grow without limit because only its fraction is used.
// Noise ignores phase and draws from rng, so the number of calls determines the sequence.
double oscillator(Wave w, double phase, Rng& rng) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(2 * M_PI * p);
        case Wave::Triangle: return 4 * std::abs(p - 0.5) - 1;
        case Wave::Saw: return 2 * p - 1;
        case Wave::Square: return p < 0.5 ? 1 : -1;
        case Wave::Pulse: return p < 0.25 ? 1.5 : -0.5;  // 25 % duty, shifted to zero mean
        case Wave::Noise: return rng.uniform(-1, 1);
    }
    return 0;
}

// The release starts from the level reached when the gate closes, not from sustain. With attack
// 0.002, decay 0.12, sustain 0 and gate 0.01, that level is exp(-0.008 / 0.12), about 0.94, which
// then falls linearly to zero.
double envelope(const Env& e, double t, double gate) {
    auto held = [&](double u) {
        if (u < e.attack) return u / e.attack;
        const double d = u - e.attack;
        return e.sustain + (1 - e.sustain) * std::exp(-d / std::max(e.decay, 1e-4));
    };
    if (t < gate) return held(t);
    const double r = t - gate;
    // A zero release ends here, before the division below.
    if (r >= e.release) return 0.0;
    return held(gate) * (1 - r / std::max(e.release, 1e-4));
}

long toIndex(double seconds) { return long(std::lround(seconds * kRate)); }

// Runs `process` over a loop buffer twice and keeps the second pass, so any
// effect state (echo lines, filter memory) is already warm at the seam.
template <class Process>
void runCircular(Buffer& buf, Process process) {
    std::vector<float>& d = buf.data();
    if (!buf.loop()) {
        process(d);
        return;
    }
    // The effect sees one vector of double length, so its state runs straight across the joint in
    // the middle. The first half only warms it up and is discarded.
    std::vector<float> twice(d);
    twice.insert(twice.end(), d.begin(), d.end());
    process(twice);
    std::copy(twice.begin() + long(d.size()), twice.end(), d.begin());
}

}  // namespace

// A negative length gives an empty buffer.
Buffer::Buffer(double seconds, bool loop) : data_(size_t(std::max(0L, toIndex(seconds))), 0.0f), loop_(loop) {}

void Buffer::add(long index, float v) {
    const long n = size();
    // The modulo below would divide by zero on an empty loop.
    if (n == 0) return;
    if (loop_) {
        index %= n;
        // The remainder keeps the sign of the index: in a loop of 10 samples, -3 stays -3 and
        // becomes 7 here.
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return;
    }
    data_[size_t(index)] += v;
}

// Going through add means a source longer than a loop folds back onto its start, and one running
// past a one-shot is cut.
void Buffer::mixIn(const Buffer& other, double seconds, double gain) {
    const long start = toIndex(seconds);
    for (long i = 0; i < other.size(); ++i) add(start + i, float(other.data_[size_t(i)] * gain));
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void render(Buffer& out, double seconds, const Tone& tone) {
    Rng rng(tone.seed);
    Svf filter;
    const long start = toIndex(seconds);
    // The envelope is zero from this point on, so later samples would add nothing.
    const double total = tone.gate + tone.env.release;
    const long n = toIndex(total);
    const double glide = tone.glide > 0 ? tone.glide : tone.gate;
    // The second oscillator starts a quarter cycle away, so a detuned pair does not begin in
    // unison.
    double phase = 0, phase2 = 0.25;
    for (long i = 0; i < n; ++i) {
        const double t = i / kRate;
        double f = tone.freq;
        // The glide moves by equal ratios in equal times, so it sounds even. From 130 to 42 Hz
        // over 0.09 s it passes about 74 Hz halfway, not 86.
        if (tone.freqEnd > 0) f = tone.freq * std::pow(tone.freqEnd / tone.freq, std::min(t / glide, 1.0));
        if (tone.vibratoHz > 0 && t > tone.vibratoDelay) {
            // Vibrato deepens over 150 ms after its delay, so the pitch does not jump when it sets
            // in.
            const double depth = tone.vibratoDepth * std::min((t - tone.vibratoDelay) / 0.15, 1.0);
            f *= std::pow(2.0, depth * std::sin(2 * M_PI * tone.vibratoHz * t) / 12.0);
        }
        // Phase is accumulated rather than computed as f * t, so a changing pitch bends the wave
        // without breaking it.
        phase += f / kRate;
        double v = oscillator(tone.wave, phase, rng);
        if (tone.detuneCents != 0) {
            phase2 += f * std::pow(2.0, tone.detuneCents / 1200.0) / kRate;
            v = 0.5 * (v + oscillator(tone.wave, phase2, rng));
        }
        if (tone.filter != Filter::None) {
            // A sweep reaches its end value when the gate closes and stays there through the
            // release.
            double c = tone.cutoff;
            if (tone.cutoffEnd > 0)
                c = tone.cutoff * std::pow(tone.cutoffEnd / tone.cutoff, std::min(t / tone.gate, 1.0));
            v = filter.step(float(v), c, tone.resonance, tone.filter);
        }
        // The envelope comes after the filter, so any ringing of the filter fades with the note.
        out.add(start + i, float(v * tone.amp * envelope(tone.env, t, tone.gate)));
    }
}

// The delay line holds one period of the string: 441 Hz gives 100 samples. The period is a whole
// number of samples, so high notes are tuned more coarsely.
void pluck(Buffer& out, double seconds, double freq, double amp, double duration, double brightness, uint64_t seed) {
    Rng rng(seed);
    const size_t period = size_t(std::max(2.0, std::round(kRate / freq)));
    std::vector<float> line(period);
    // A softened noise burst makes a rounder, less buzzy string.
    float prev = 0;
    for (auto& s : line) {
        const float r = float(rng.uniform(-1, 1));
        s = prev = 0.5f * (r + prev);
    }
    const long start = toIndex(seconds);
    // The fade below also covers the last 220 samples, about 5 ms, so cutting the string off here
    // does not click.
    const long n = toIndex(duration);
    // The 0.5 averages two neighbours and the rest is the loss per round, from 0.985 up to 0.9995.
    // Staying below 1 is what makes the string die away.
    const float damp = float(0.5 * (0.985 + 0.0145 * std::clamp(brightness, 0.0, 1.0)));
    size_t idx = 0;
    for (long i = 0; i < n; ++i) {
        const float cur = line[idx];
        const float nxt = line[(idx + 1) % period];
        // Averaging neighbours dulls the high partials a little more on each trip round the line.
        // cur was read beforehand because this overwrites it.
        line[idx] = damp * (cur + nxt);
        // A 1 ms attack keeps the excitation burst from clicking.
        const double fade = std::min({1.0, double(i) / 44.0, double(n - i) / 220.0});
        out.add(start + i, float(cur * amp * fade));
        idx = (idx + 1) % period;
    }
}

void bell(Buffer& out, double seconds, double freq, double amp, double decay) {
    // Each pair is a frequency ratio and a level.
    static const double kPartials[][2] = {{1, 1}, {2.0, 0.5}, {2.76, 0.35}, {5.4, 0.18}, {8.93, 0.08}};
    const long start = toIndex(seconds);
    // After five time constants the fundamental is down to about 0.7 %, so stopping there is
    // hardly audible.
    const long n = toIndex(decay * 5);
    for (const auto& p : kPartials) {
        const double f = freq * p[0];
        // Partials near or above half the sample rate would fold back as false tones. At 2500 Hz
        // the last one, 22325 Hz, is skipped.
        if (f > kRate * 0.45) continue;
        // Higher partials fade sooner: the one at 5.4 lasts about 0.43 times as long as the
        // fundamental.
        const double tau = decay / std::sqrt(p[0]);
        for (long i = 0; i < n; ++i) {
            const double t = i / kRate;
            const double att = std::min(t / 0.002, 1.0);
            out.add(start + i, float(amp * p[1] * att * std::exp(-t / tau) * std::sin(2 * M_PI * f * t)));
        }
    }
}

void kick(Buffer& out, double seconds, double amp) {
    Tone body;
    body.freq = 130;
    body.freqEnd = 42;
    // The glide outlasts the 10 ms gate, so it must be set explicitly; left at 0 it would finish
    // with the gate. Most of the drum is heard during the release.
    body.glide = 0.09;
    body.gate = 0.01;
    body.amp = amp;
    body.env = {0.002, 0.12, 0, 0.3};
    render(out, seconds, body);
    Tone click;
    click.wave = Wave::Noise;
    click.gate = 0.004;
    click.amp = amp * 0.3;
    click.env = {0.0005, 0.004, 0, 0.01};
    click.filter = Filter::LowPass;
    click.cutoff = 3000;
    render(out, seconds, click);
}

void snare(Buffer& out, double seconds, double amp, uint64_t seed) {
    Tone noise;
    noise.wave = Wave::Noise;
    noise.gate = 0.01;
    noise.amp = amp;
    noise.env = {0.001, 0.07, 0, 0.16};
    // The high-pass leaves the low range to the triangle body below.
    noise.filter = Filter::HighPass;
    noise.cutoff = 1400;
    noise.seed = seed;
    render(out, seconds, noise);
    Tone body;
    body.wave = Wave::Triangle;
    body.freq = 210;
    body.freqEnd = 160;
    body.glide = 0.05;
    body.gate = 0.01;
    body.amp = amp * 0.6;
    body.env = {0.001, 0.05, 0, 0.08};
    render(out, seconds, body);
}

// length sets both the decay and the release, so the hat ends 2 ms after length.
void hat(Buffer& out, double seconds, double amp, double length, uint64_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.gate = 0.002;
    t.amp = amp;
    t.env = {0.0008, length * 0.4, 0, length};
    t.filter = Filter::HighPass;
    t.cutoff = 7000;
    t.seed = seed;
    render(out, seconds, t);
}

void tom(Buffer& out, double seconds, double freq, double amp) {
    Tone t;
    // The pitch starts 1.6 times too high and drops to freq within 60 ms, as 160 to 100 Hz.
    t.freq = freq * 1.6;
    t.freqEnd = freq;
    t.glide = 0.06;
    t.gate = 0.01;
    t.amp = amp;
    t.env = {0.002, 0.15, 0, 0.3};
    render(out, seconds, t);
}

void shaker(Buffer& out, double seconds, double amp, uint64_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.gate = 0.03;
    t.amp = amp;
    // The slow 12 ms attack gives a swish rather than a hit; the level is about 0.68 when the gate
    // closes.
    t.env = {0.012, 0.03, 0.3, 0.05};
    t.filter = Filter::BandPass;
    t.cutoff = 6500;
    t.resonance = 0.3;
    t.seed = seed;
    render(out, seconds, t);
}

// Repeats shrink by feedback, which must stay below 1 in magnitude to die out. With wet 0.3 and
// feedback 0.5 they come at 0.3, 0.15, 0.075.
void echo(Buffer& buf, double delay, double feedback, double wet) {
    runCircular(buf, [&](std::vector<float>& d) {
        const size_t lag = size_t(std::max(1L, toIndex(delay)));
        std::vector<float> line(lag, 0.0f);
        size_t pos = 0;
        for (auto& s : d) {
            const float delayed = line[pos];
            // The line takes the dry sample, so this must come before s is overwritten.
            line[pos] = float(s + delayed * feedback);
            s = float(s + delayed * wet);
            pos = (pos + 1) % lag;
        }
    });
}

void reverb(Buffer& buf, double wet, double size) {
    // Freeverb-style tunings (in samples at 44.1 kHz), scaled by the room size.
    static const int kCombs[] = {1116, 1188, 1277, 1356};
    static const int kAllPasses[] = {556, 441};
    runCircular(buf, [&](std::vector<float>& d) {
        std::vector<float> sum(d.size(), 0.0f);
        for (int c : kCombs) {
            // size has to leave at least one sample per line. At 0.8 the combs are 892, 950, 1021
            // and 1084 long, and the unequal lengths keep their echoes from coinciding.
            std::vector<float> line(size_t(c * size), 0.0f);
            size_t pos = 0;
            float low = 0;
            for (size_t i = 0; i < d.size(); ++i) {
                const float y = line[pos];
                low = 0.7f * y + 0.3f * low;  // damping: highs die first
                // The loop gain of 0.78 lets the tail decay.
                line[pos] = d[i] + low * 0.78f;
                sum[i] += y * 0.25f;
                pos = (pos + 1) % line.size();
            }
        }
        // These run in series on the summed combs and thicken the echoes; their lengths do not
        // follow size.
        for (int a : kAllPasses) {
            std::vector<float> line(size_t(a), 0.0f);
            size_t pos = 0;
            for (auto& s : sum) {
                const float y = line[pos];
                line[pos] = s + y * 0.5f;
                s = y - s;
                pos = (pos + 1) % line.size();
            }
        }
        // The dry signal drops only half as fast as the reverb rises: wet 0.3 gives 0.85 dry, and
        // wet 1 still keeps half.
        for (size_t i = 0; i < d.size(); ++i) d[i] = float(d[i] * (1 - wet * 0.5) + sum[i] * wet);
    });
}

// A follower tracks the level, using the attack rate while it rises and the release rate while it
// falls. At threshold 0.25 and ratio 2, a level of 1 gets gain 0.25^0.5 = 0.5: four times over the
// threshold becomes twice over.
void compress(Buffer& buf, double threshold, double ratio, double attack, double release) {
    runCircular(buf, [&](std::vector<float>& d) {
        const double a = std::exp(-1 / (attack * kRate)), r = std::exp(-1 / (release * kRate));
        double env = 0;
        for (auto& s : d) {
            const double x = std::abs(s);
            env = x > env ? a * env + (1 - a) * x : r * env + (1 - r) * x;
            if (env > threshold) s = float(s * std::pow(threshold / env, 1 - 1 / ratio));
        }
    });
}

void removeDc(Buffer& buf) {
    runCircular(buf, [](std::vector<float>& d) {
        double x1 = 0, y1 = 0;
        for (auto& s : d) {
            const double y = s - x1 + 0.9985 * y1;  // one-pole high-pass near 10 Hz
            // Stores the raw input, so it must run before s is replaced.
            x1 = s;
            y1 = y;
            s = float(y);
        }
    });
}

void saturate(Buffer& buf, double drive) {
    // Dividing by this keeps full scale at 1. With drive 2, an input of 0.5 comes out near 0.79.
    // drive must not be zero.
    const double norm = std::tanh(drive);
    for (auto& s : buf.data()) s = float(std::tanh(drive * s) / norm);
}

double peakOf(const Buffer& buf) {
    double p = 0;
    for (float s : buf.data()) p = std::max(p, double(std::abs(s)));
    return p;
}

void normalize(Buffer& buf, double peak) {
    const double p = peakOf(buf);
    // Silent and empty buffers stay as they are, which also avoids dividing by zero.
    if (p <= 0) return;
    for (auto& s : buf.data()) s = float(s * peak / p);
}

// Only the average level is set, so single peaks may end up above full scale.
void normalizeRms(Buffer& buf, double rms) {
    double sum = 0;
    for (float s : buf.data()) sum += double(s) * s;
    if (sum <= 0) return;
    const double gain = rms / std::sqrt(sum / double(buf.size()));
    for (auto& s : buf.data()) s = float(s * gain);
}

void softClip(Buffer& buf, double ceiling) {
    // Quiet samples pass almost unchanged, while one equal to the ceiling drops to about 0.76 of
    // it.
    for (auto& s : buf.data()) s = float(ceiling * std::tanh(s / ceiling));
}

void fadeEdges(Buffer& buf, double fadeIn, double fadeOut) {
    auto& d = buf.data();
    const long n = long(d.size());
    // Each fade is cut to the clip length. In a very short clip they overlap and multiply, and a
    // zero-length fade skips its loop and so its division.
    const long in = std::min(n, toIndex(fadeIn)), out = std::min(n, toIndex(fadeOut));
    for (long i = 0; i < in; ++i) d[size_t(i)] *= float(i) / float(in);
    for (long i = 0; i < out; ++i) d[size_t(n - 1 - i)] *= float(i) / float(out);
}

}  // namespace assetgen::synth

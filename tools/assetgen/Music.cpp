// The four music loops: one shanty in D minor, 6/8 at 80 dotted crotchets a
// minute, eight bars (12 s) long. Every track plays the same chords and
// melody, so a change from one to the next at a loop end stays in time and
// key; each adds layers to the one before:
//   1  pad, plucked arpeggio and bass
//   2  + flute melody and shaker
//   3  + kick and snare, fiddle melody, busier bass
//   4  + hi-hats, brass stabs, melody doubled an octave up, tom fill and crash
// All buffers are loops, so note tails and reverb wrap across the seam.
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "assetgen/Rng.h"
#include "assetgen/Sounds.h"

namespace assetgen {
namespace {

using namespace synth;

constexpr double kEighth = kMusicLoopSeconds / 48;  // 0.25 s
constexpr double kBar = 6 * kEighth;
constexpr int kBars = 8;

struct Chord {
    double root;      // bass note (MIDI)
    double tones[3];  // voicing around middle C
};
// Dm | C | Bb | A | Dm | F | C | A, the last bar leading back to the first.
const Chord kChords[kBars] = {
    {38, {62, 65, 69}}, {36, {60, 64, 67}}, {34, {58, 62, 65}}, {33, {57, 61, 64}},
    {38, {62, 65, 69}}, {41, {60, 65, 69}}, {36, {60, 64, 67}}, {33, {57, 61, 64}},
};

struct Note {
    int bar, eighth, length;
    double midi;
};
const Note kMelody[] = {
    {0, 0, 2, 69}, {0, 2, 1, 74}, {0, 3, 2, 74}, {0, 5, 1, 77},  // Dm
    {1, 0, 2, 76}, {1, 2, 1, 72}, {1, 3, 2, 72}, {1, 5, 1, 76},  // C
    {2, 0, 2, 74}, {2, 2, 1, 70}, {2, 3, 2, 65}, {2, 5, 1, 70},  // Bb
    {3, 0, 3, 73}, {3, 3, 3, 69},                                // A
    {4, 0, 2, 69}, {4, 2, 1, 74}, {4, 3, 2, 77}, {4, 5, 1, 81},  // Dm
    {5, 0, 2, 81}, {5, 2, 1, 79}, {5, 3, 2, 77}, {5, 5, 1, 72},  // F
    {6, 0, 2, 76}, {6, 2, 1, 79}, {6, 3, 2, 76}, {6, 5, 1, 72},  // C
    {7, 0, 2, 76}, {7, 2, 1, 74}, {7, 3, 3, 73},                 // A
};

double at(int bar, int eighth) { return bar * kBar + eighth * kEighth; }

void pad(Buffer& b, double amp) {
    for (int bar = 0; bar < kBars; ++bar)
        for (double n : kChords[bar].tones) {
            Tone t;
            t.wave = Wave::Saw;
            t.freq = midiHz(n);
            t.gate = kBar - 0.05;
            t.amp = amp;
            t.env = {0.18, 0.6, 0.75, 0.35};
            t.detuneCents = 11;
            t.filter = Filter::LowPass;
            t.cutoff = 1100;
            t.vibratoHz = 4.5;
            t.vibratoDepth = 0.05;
            render(b, at(bar, 0), t);
        }
}

void arpeggio(Buffer& b, double amp, uint64_t seed) {
    static const int kPattern[6] = {0, 1, 2, 3, 2, 1};  // 3 = the root an octave up
    Rng rng(seed);
    for (int bar = 0; bar < kBars; ++bar)
        for (int e = 0; e < 6; ++e) {
            const int k = kPattern[e];
            const double n = k == 3 ? kChords[bar].tones[0] + 12 : kChords[bar].tones[k];
            const double accent = (e == 0 || e == 3) ? 1.0 : 0.72;
            pluck(b, at(bar, e), midiHz(n), amp * accent, 0.9, 0.6, rng.next());
        }
}

void bassNote(Buffer& b, double when, double midi, double eighths, double amp) {
    Tone t;
    t.wave = Wave::Triangle;
    t.freq = midiHz(midi);
    t.gate = eighths * kEighth - 0.03;
    t.amp = amp;
    t.env = {0.006, 0.25, 0.55, 0.06};
    render(b, when, t);
    Tone sub = t;
    sub.wave = Wave::Sine;
    sub.amp = amp * 0.6;
    render(b, when, sub);
}

void bass(Buffer& b, double amp, bool busy) {
    for (int bar = 0; bar < kBars; ++bar) {
        const double r = kChords[bar].root;
        if (!busy) {
            bassNote(b, at(bar, 0), r, 3, amp);
            bassNote(b, at(bar, 3), r + 7, 3, amp * 0.85);
        } else {
            bassNote(b, at(bar, 0), r, 2, amp);
            bassNote(b, at(bar, 2), r, 1, amp * 0.7);
            bassNote(b, at(bar, 3), r + 7, 2, amp * 0.9);
            bassNote(b, at(bar, 5), r + 12, 1, amp * 0.7);
        }
    }
}

enum class Lead { Flute, Fiddle, Whistle };

void melody(Buffer& b, Lead voice, double amp, double transpose) {
    for (const Note& n : kMelody) {
        Tone t;
        t.freq = midiHz(n.midi + transpose);
        t.gate = n.length * kEighth - 0.04;
        t.amp = amp;
        switch (voice) {
            case Lead::Flute:
                t.wave = Wave::Triangle;
                t.env = {0.04, 0.3, 0.8, 0.12};
                t.filter = Filter::LowPass;
                t.cutoff = 2200;
                t.vibratoHz = 5;
                t.vibratoDepth = 0.12;
                t.vibratoDelay = 0.12;
                break;
            case Lead::Fiddle:
                t.wave = Wave::Saw;
                t.env = {0.03, 0.2, 0.85, 0.1};
                t.detuneCents = 4;
                t.filter = Filter::LowPass;
                t.cutoff = 3200;
                t.resonance = 0.25;
                t.vibratoHz = 5.8;
                t.vibratoDepth = 0.18;
                t.vibratoDelay = 0.1;
                break;
            case Lead::Whistle:
                t.wave = Wave::Sine;
                t.env = {0.02, 0.2, 0.8, 0.1};
                t.vibratoHz = 6;
                t.vibratoDepth = 0.1;
                break;
        }
        render(b, at(n.bar, n.eighth), t);
    }
}

void brassStabs(Buffer& b, double amp) {
    for (int bar = 0; bar < kBars; ++bar)
        for (int e : {0, 3}) {
            if (e == 3 && bar % 2 == 0) continue;
            for (double n : kChords[bar].tones) {
                Tone t;
                t.wave = Wave::Saw;
                t.freq = midiHz(n - 12);
                t.gate = kEighth * 0.8;
                t.amp = amp;
                t.env = {0.01, 0.08, 0.5, 0.08};
                t.detuneCents = 7;
                t.filter = Filter::LowPass;
                t.cutoff = 3000;
                t.cutoffEnd = 900;
                render(b, at(bar, e), t);
            }
        }
}

void drums(Buffer& b, int level, uint64_t seed) {
    Rng rng(seed);
    for (int bar = 0; bar < kBars; ++bar)
        for (int e = 0; e < 6; ++e) {
            const double t = at(bar, e);
            if (level >= 2) shaker(b, t, (e == 0 || e == 3) ? 0.16 : 0.1, rng.next());
            if (level >= 3) {
                if (e == 0 || (level >= 4 && e == 5 && bar % 2 == 1)) kick(b, t, 0.6);
                if (e == 3) snare(b, t, 0.32, rng.next());
            }
            if (level >= 4) {
                hat(b, t, e % 3 == 0 ? 0.2 : 0.12, 0.05, rng.next());
                hat(b, t + kEighth / 2, 0.07, 0.03, rng.next());
            }
        }
    if (level >= 4) {
        // Tom fill into the loop start and a crash that rings over the seam.
        tom(b, at(7, 3), 180, 0.55);
        tom(b, at(7, 4), 140, 0.6);
        tom(b, at(7, 5), 105, 0.65);
        hat(b, at(0, 0), 0.3, 1.2, rng.next());
    }
}

Buffer track(int level) {
    Buffer mix(kMusicLoopSeconds, true);
    Buffer music(kMusicLoopSeconds, true);
    pad(music, 0.06);
    arpeggio(music, level >= 2 ? 0.3 : 0.22, 500);
    bass(music, 0.4, level >= 3);
    if (level >= 2) {
        Buffer lead(kMusicLoopSeconds, true);
        melody(lead, level >= 3 ? Lead::Fiddle : Lead::Flute, level >= 3 ? 0.2 : 0.22, 0);
        if (level >= 4) melody(lead, Lead::Whistle, 0.1, 12);
        echo(lead, 3 * kEighth, 0.3, 0.25);
        music.mixIn(lead);
    }
    if (level >= 4) brassStabs(music, 0.07);
    reverb(music, 0.25, 0.9);
    mix.mixIn(music);
    Buffer beat(kMusicLoopSeconds, true);
    drums(beat, level, 700);
    reverb(beat, 0.12, 0.6);
    mix.mixIn(beat);
    // Tame the drum peaks so the busier tracks are louder, not just spikier.
    removeDc(mix);
    normalize(mix, 1.0);
    compress(mix, 0.3, 4.0, 0.001, 0.12);
    return mix;
}

}  // namespace

std::vector<RenderedClip> renderMusic() {
    // Louder as they get busier: rising RMS levels, peaks rounded off below -1.4 dBFS.
    const double levels[4] = {0.15, 0.17, 0.19, 0.21};
    std::vector<std::future<Buffer>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(std::async(std::launch::async, [i, &levels] {
            Buffer b = track(i + 1);
            normalizeRms(b, levels[i]);
            softClip(b, 0.85);
            return b;
        }));
    std::vector<RenderedClip> clips;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        clips.push_back({"Music" + n, "music/track" + n + ".ogg", jobs[size_t(i)].get()});
    }
    return clips;
}

}  // namespace assetgen

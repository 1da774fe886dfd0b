// The game's sound effects. Each recipe layers a few synth events, then the
// clip is faded at its edges and normalised to its own peak (all at or below
// -1.2 dBFS) so the mix keeps headroom.
#include <cmath>
#include <functional>
#include <future>
#include <string>

#include "assetgen/Rng.h"
#include "assetgen/Sounds.h"

namespace assetgen {
namespace {

using namespace synth;

// Packs one filtered noise event into a Tone; nothing reaches a buffer until the result goes to
// render(). Recipes pass fixed seeds, or draws from a fixed-seed Rng, so that a burst does not
// depend on what was rendered before it.
Tone noiseBurst(double gate, double amp, Filter f, double cutoff, double cutoffEnd, Env env, uint64_t seed) {
    Tone t;
    t.wave = Wave::Noise;
    t.gate = gate;
    t.amp = amp;
    t.filter = f;
    t.cutoff = cutoff;
    t.cutoffEnd = cutoffEnd;
    t.env = env;
    t.seed = seed;
    return t;
}

// Leaves the filter fields at Tone's defaults, so callers that want a filter, such as grunt() and
// refusedTap(), set it on the returned Tone before rendering.
Tone sweep(Wave w, double from, double to, double gate, double amp, Env env) {
    Tone t;
    t.wave = w;
    t.freq = from;
    t.freqEnd = to;
    t.gate = gate;
    t.amp = amp;
    t.env = env;
    return t;
}

// Three layers start together at 0: a sine falling from 115 to 38 Hz gives the body, low-passed
// noise the blast and a very short high-passed burst the crack.
Buffer cannonShot() {
    Buffer b(0.75);
    render(b, 0, sweep(Wave::Sine, 115, 38, 0.3, 0.9, {0.002, 0.18, 0, 0.35}));
    render(b, 0, noiseBurst(0.05, 0.8, Filter::LowPass, 5000, 250, {0.001, 0.12, 0, 0.45}, 3));
    render(b, 0, noiseBurst(0.02, 0.5, Filter::HighPass, 2500, 0, {0.0005, 0.01, 0, 0.03}, 4));
    // Saturation comes before the echo so that only the dry shot is driven; in the other order the
    // repeats would be distorted along with it.
    saturate(b, 1.6);
    echo(b, 0.11, 0.25, 0.22);
    return b;
}

// Two square buzzes start 0.11 s apart, the second lower: 150 falling to 140 Hz, then 118 to 108.
// The 0.07 s gate is shorter than that spacing, which keeps them apart as two pulses.
Buffer refusedTap() {
    Buffer b(0.26);
    for (int i = 0; i < 2; ++i) {
        Tone t = sweep(Wave::Square, i == 0 ? 150 : 118, i == 0 ? 140 : 108, 0.07, 0.5, {0.002, 0.05, 0.6, 0.03});
        t.filter = Filter::LowPass;
        t.cutoff = 1300;
        render(b, i * 0.11, t);
    }
    return b;
}

// A short grunt: a buzzing saw through two vowel formants.
void grunt(Buffer& b, double at, double pitch, double drop, double gate, double f1, double f2, double vibrato,
           uint64_t seed) {
    // Both passes render the same saw at the same time and differ only in filter band and level,
    // so they add up to one voice with two resonances. The pitch ends at pitch * drop, for example
    // 175 * 0.7 = 122.5 Hz, while each band slides down to 80%.
    for (int formant = 0; formant < 2; ++formant) {
        Tone t = sweep(Wave::Saw, pitch, pitch * drop, gate, formant == 0 ? 0.9 : 0.45, {0.02, 0.25, 0.6, 0.08});
        t.filter = Filter::BandPass;
        t.cutoff = formant == 0 ? f1 : f2;
        t.cutoffEnd = (formant == 0 ? f1 : f2) * 0.8;
        t.resonance = 0.8;
        t.vibratoHz = vibrato;
        t.vibratoDepth = vibrato > 0 ? 0.4 : 0;
        t.seed = seed;
        render(b, at, t);
    }
}

// The variant indexes three-entry tables, so it must be 0 to 2. It also shifts the knock's band
// (900, 1050 or 1200 Hz) and picks the seeds, which makes the three clips differ in more than
// pitch.
Buffer pirateHit(int variant) {
    const double pitch[] = {175, 150, 215};
    const double f1[] = {720, 560, 850};
    const double f2[] = {1150, 950, 1400};
    Buffer b(0.45);
    // Wood knock of the hull, then the pirate's "oof".
    render(b, 0,
           noiseBurst(0.01, 0.9, Filter::BandPass, 900 + 150 * variant, 600, {0.0005, 0.02, 0, 0.06},
                      uint64_t(10 + variant)));
    render(b, 0, sweep(Wave::Sine, 240, 120, 0.03, 0.5, {0.001, 0.03, 0, 0.05}));
    grunt(b, 0.035, pitch[variant], 0.7, 0.2, f1[variant], f2[variant], 0, uint64_t(20 + variant));
    saturate(b, 1.3);
    return b;
}

// Takes a variant of 0 to 2, like pirateHit(), but the cry falls further (210 to 115.5 Hz for
// variant 0), lasts longer and has vibrato.
Buffer pirateDeath(int variant) {
    const double pitch[] = {210, 170, 250};
    const double len[] = {0.75, 0.9, 0.65};
    Buffer b(1.5);
    render(b, 0, noiseBurst(0.02, 0.8, Filter::BandPass, 1100, 500, {0.0005, 0.03, 0, 0.08}, uint64_t(30 + variant)));
    grunt(b, 0.02, pitch[variant], 0.55, len[variant], 760, 1200, 6.5, uint64_t(40 + variant));
    // The boat goes under: a slow splash and a few rising bubbles.
    render(b, 0.45, noiseBurst(0.35, 0.55, Filter::LowPass, 2500, 400, {0.08, 0.3, 0.4, 0.4}, uint64_t(50 + variant)));
    Rng rng(uint64_t(60 + variant));
    // Bubbles start between 0.7 and 1.3 s, after the splash has begun and early enough to finish
    // inside the 1.5 s buffer. Each one rises to 2.2 times its own start, such as 300 to 660 Hz.
    for (int i = 0; i < 7; ++i) {
        const double at = 0.7 + rng.uniform(0, 0.6), f = rng.uniform(300, 700);
        render(b, at, sweep(Wave::Sine, f, f * 2.2, 0.03, 0.22, {0.002, 0.02, 0.3, 0.02}));
    }
    reverb(b, 0.15);
    return b;
}

Buffer crateBreak() {
    Buffer b(0.6);
    render(b, 0, sweep(Wave::Sine, 170, 90, 0.05, 0.6, {0.001, 0.05, 0, 0.1}));
    Rng rng(70);
    for (int i = 0; i < 8; ++i) {
        // The first crack is pinned to 0 so that it lands with the thud; the other seven scatter
        // over the next 0.3 s.
        const double at = i == 0 ? 0 : rng.uniform(0.01, 0.3);
        const double f = rng.uniform(900, 3200);
        render(b, at,
               noiseBurst(0.006, rng.uniform(0.4, 0.9), Filter::BandPass, f, f * 0.7, {0.0005, 0.012, 0, 0.04},
                          rng.next()));
    }
    reverb(b, 0.12, 0.5);
    return b;
}

Buffer explosion() {
    Buffer b(2.0);
    render(b, 0, sweep(Wave::Sine, 80, 28, 0.6, 1.0, {0.004, 0.4, 0, 0.8}));
    render(b, 0, noiseBurst(0.25, 0.9, Filter::LowPass, 6000, 160, {0.002, 0.35, 0.3, 1.2}, 80));
    Rng rng(81);
    for (int i = 0; i < 24; ++i) {
        // Multiplying two uniform draws crowds the crackles towards the start: the mean delay is
        // 0.12 + 0.6 * 0.5 = 0.42 s, with a thin tail up to 1.32 s.
        const double at = 0.12 + rng.uniform(0, 1.2) * rng.uniform(0, 1);
        render(
            b, at,
            noiseBurst(0.004, rng.uniform(0.1, 0.35), Filter::HighPass, 2500, 0, {0.0005, 0.005, 0, 0.02}, rng.next()));
    }
    saturate(b, 2.2);
    reverb(b, 0.3);
    return b;
}

Buffer waveHorn() {
    Buffer b(2.2);
    // Each blast slides up into its note from a semitone below. The copy an octave down (note -
    // 12, from note - 13) keeps all other settings, so both voices move together.
    auto horn = [&](double at, double note, double gate) {
        Tone t = sweep(Wave::Saw, midiHz(note - 1), midiHz(note), gate, 0.55, {0.08, 0.3, 0.85, 0.35});
        t.glide = 0.12;
        t.detuneCents = 8;
        t.filter = Filter::LowPass;
        t.cutoff = 500;
        t.cutoffEnd = 1700;
        t.resonance = 0.3;
        t.vibratoHz = 5;
        t.vibratoDepth = 0.12;
        t.vibratoDelay = 0.3;
        render(b, at, t);
        Tone low = t;
        low.freq = midiHz(note - 13);
        low.freqEnd = midiHz(note - 12);
        low.amp = 0.35;
        render(b, at, low);
    };
    horn(0, 50, 0.8);     // D3
    horn(0.85, 57, 0.7);  // A3
    reverb(b, 0.35, 1.0);
    return b;
}

// Brass-like chord note for the fanfares.
void brass(Buffer& b, double at, double note, double gate, double amp) {
    Tone t;
    t.wave = Wave::Saw;
    t.freq = midiHz(note);
    t.gate = gate;
    t.amp = amp;
    t.env = {0.03, 0.25, 0.7, 0.4};
    t.detuneCents = 6;
    t.filter = Filter::LowPass;
    t.cutoff = 2600;
    t.cutoffEnd = 1200;
    t.vibratoHz = 5.5;
    t.vibratoDepth = 0.08;
    t.vibratoDelay = 0.25;
    render(b, at, t);
}

// Plucky pulse note for arpeggios, with a shorter envelope than brass() so that quick runs stay
// distinct.
void chip(Buffer& b, double at, double note, double gate, double amp) {
    Tone t;
    t.wave = Wave::Pulse;
    t.freq = midiHz(note);
    t.gate = gate;
    t.amp = amp;
    t.env = {0.003, 0.08, 0.5, 0.08};
    t.filter = Filter::LowPass;
    t.cutoff = 4000;
    render(b, at, t);
}

Buffer levelComplete() {
    Buffer b(2.6);
    const double arp[] = {62, 66, 69, 74};  // D major, rising
    // The run is played an octave above the table, as 74, 78, 81 and 86. Its last note starts at
    // 0.33 s, just before the chord at 0.46 s, and the bell repeats that top note, 86.
    for (int i = 0; i < 4; ++i) chip(b, i * 0.11, arp[i] + 12, 0.1, 0.35);
    for (double n : {62.0, 66.0, 69.0, 74.0}) brass(b, 0.46, n, 1.1, 0.22);
    bell(b, 0.46, midiHz(86), 0.25, 0.5);
    reverb(b, 0.3);
    return b;
}

Buffer newHighScore() {
    Buffer b(3.2);
    const double arp[] = {62, 66, 69, 74, 78, 81, 86};
    for (int i = 0; i < 7; ++i) chip(b, i * 0.07, arp[i], 0.08, 0.3);
    for (double n : {62.0, 69.0, 74.0, 78.0}) brass(b, 0.52, n, 1.4, 0.2);
    Rng rng(90);
    // Notes of the D major pentatonic scale, so any random pick fits the D major chord beneath.
    // The bound given to rng.below() must match the length of this table.
    const double sparkle[] = {86, 88, 90, 93, 95, 98};
    for (int i = 0; i < 12; ++i)
        bell(b, 0.55 + i * 0.12 + rng.uniform(0, 0.05), midiHz(sparkle[rng.below(6)]), 0.12, 0.3);
    reverb(b, 0.35);
    return b;
}

Buffer gameOver() {
    Buffer b(2.8);
    // Four falling trombone notes, the last one long and wobbling.
    const double notes[] = {57, 56, 55, 54};
    // Notes start every 0.38 s and the first three are gated at 0.32 s, leaving a short break
    // between them. The last starts at 1.14 s, sags 0.6 of a semitone, and its filter closes to
    // 350 Hz where the others open to 1500.
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        Tone t;
        t.wave = Wave::Saw;
        t.freq = midiHz(notes[i]);
        t.freqEnd = last ? midiHz(notes[i] - 0.6) : 0;
        t.gate = last ? 1.2 : 0.32;
        t.amp = 0.5;
        t.env = {0.04, 0.2, 0.8, 0.2};
        t.filter = Filter::LowPass;
        t.cutoff = 700;
        t.cutoffEnd = last ? 350 : 1500;
        t.resonance = 0.5;
        t.vibratoHz = last ? 6 : 0;
        t.vibratoDepth = last ? 0.35 : 0;
        t.vibratoDelay = 0.2;
        t.detuneCents = 5;
        render(b, i * 0.38, t);
    }
    reverb(b, 0.3);
    return b;
}

Buffer gunChange(bool up) {
    Buffer b(0.9);
    // A mechanical clunk, a sweep in the change's direction and a two-note chime.
    render(b, 0, noiseBurst(0.01, 0.7, Filter::BandPass, 600, 300, {0.0005, 0.02, 0, 0.06}, up ? 100 : 101));
    Tone s = sweep(Wave::Square, up ? 260 : 900, up ? 1100 : 200, 0.3, 0.25, {0.005, 0.2, 0.7, 0.05});
    s.filter = Filter::LowPass;
    s.cutoff = 2500;
    render(b, 0.02, s);
    // The chime begins as the sweep's gate ends (0.02 + 0.3 = 0.32 s) and follows its direction:
    // bells rising from 88 to 95 for an upgrade, duller chip notes falling from 62 to 57 for a
    // downgrade.
    if (up) {
        bell(b, 0.32, midiHz(88), 0.3, 0.25);
        bell(b, 0.42, midiHz(95), 0.3, 0.3);
    } else {
        chip(b, 0.34, 62, 0.12, 0.3);
        chip(b, 0.48, 57, 0.2, 0.3);
    }
    reverb(b, 0.15, 0.6);
    return b;
}

Buffer coinTick() {
    Buffer b(0.16);
    bell(b, 0, midiHz(95), 0.5, 0.05);
    bell(b, 0.025, midiHz(100), 0.4, 0.045);
    return b;
}

Buffer introSting() {
    Buffer b(3.2);
    // A whoosh, a swelling Dmaj9 pad and a bell motif on top.
    render(b, 0, noiseBurst(0.5, 0.3, Filter::BandPass, 400, 5000, {0.4, 0.3, 0.6, 0.5}, 110));
    // Six voices sound at once, hence the low level of 0.12 each. The slow envelope and the filter
    // opening from 600 to 2400 Hz make the swell, and the bells enter while it is still held.
    for (double n : {50.0, 57.0, 62.0, 66.0, 69.0, 76.0}) {
        Tone t;
        t.wave = Wave::Saw;
        t.freq = midiHz(n);
        t.gate = 1.6;
        t.amp = 0.12;
        t.env = {0.6, 0.5, 0.8, 1.0};
        t.detuneCents = 9;
        t.filter = Filter::LowPass;
        t.cutoff = 600;
        t.cutoffEnd = 2400;
        render(b, 0.25, t);
    }
    bell(b, 0.9, midiHz(81), 0.3, 0.6);
    bell(b, 1.15, midiHz(86), 0.3, 0.7);
    reverb(b, 0.45, 1.0);
    return b;
}

// One row per clip. make takes no arguments, so recipes with variants are wrapped in lambdas that
// fix the variant.
struct Recipe {
    const char* name;
    double peak;  // linear; the loudest are at -1.2 dBFS
    std::function<Buffer()> make;
};

}  // namespace

// Names must be unique, since SoundSet::addAll() throws on a repeat, and they also give the file:
// CannonShot becomes sounds/cannon_shot.ogg.
std::vector<RenderedClip> renderSoundEffects() {
    const Recipe recipes[] = {
        {"CannonShot", 0.87, cannonShot},
        {"RefusedTap", 0.6, refusedTap},
        {"PirateHit1", 0.8, [] { return pirateHit(0); }},
        {"PirateHit2", 0.8, [] { return pirateHit(1); }},
        {"PirateHit3", 0.8, [] { return pirateHit(2); }},
        {"PirateDeath1", 0.82, [] { return pirateDeath(0); }},
        {"PirateDeath2", 0.82, [] { return pirateDeath(1); }},
        {"PirateDeath3", 0.82, [] { return pirateDeath(2); }},
        {"CrateBreak", 0.8, crateBreak},
        {"Explosion", 0.87, explosion},
        {"WaveHorn", 0.8, waveHorn},
        {"LevelComplete", 0.8, levelComplete},
        {"NewHighScore", 0.8, newHighScore},
        {"GameOver", 0.8, gameOver},
        {"GunUpgrade", 0.75, [] { return gunChange(true); }},
        {"GunDowngrade", 0.75, [] { return gunChange(false); }},
        {"CoinTick", 0.5, coinTick},
        {"IntroSting", 0.8, introSting},
    };
    // Jobs hold references into recipes. Being declared after it, the futures are destroyed first,
    // and a std::async future waits for its task, so the table outlives every thread even when an
    // exception unwinds.
    std::vector<std::future<Buffer>> jobs;
    for (const Recipe& r : recipes)
        jobs.push_back(std::async(std::launch::async, [&r] {
            // Order matters: removing the offset after the fade would lift the silent ends off
            // zero, and normalising any earlier would let the later steps move the peak away from
            // r.peak.
            Buffer b = r.make();
            removeDc(b);
            fadeEdges(b);
            normalize(b, r.peak);
            return b;
        }));
    // Collected by index rather than by completion, so clips keep the table's order; get()
    // rethrows an exception from a recipe.
    std::vector<RenderedClip> clips;
    for (size_t i = 0; i < jobs.size(); ++i)
        clips.push_back({recipes[i].name, "sounds/" + snakeCase(recipes[i].name) + ".ogg", jobs[i].get()});
    return clips;
}

}  // namespace assetgen

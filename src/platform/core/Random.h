// One seedable source of random numbers for the whole game, so that a run
// with a given seed and input is repeated exactly, and a second one for
// effects that only show.
#pragma once

#include <cstdint>

namespace th {

struct Random {
    /// Restarts the sequence (0 picks the fixed default seed).
    static void seed(std::uint64_t seed);
    /// A float from the closed range [min, max].
    static float range(float min, float max);
    /// An int from min up to but not including max (min when max <= min).
    static int range(int min, int max);
    /// An int from 0 to n − 1 (0 when n <= 0).
    static int below(int n) { return range(0, n); }
    /// A float from [0, 1].
    static float value() { return range(0.0f, 1.0f); }
    /// The next raw 64-bit number.
    static std::uint64_t next();
};

/// A second sequence, seeded with the first, for what only shows: particles,
/// the turn of an effect, a sound's pitch. Draws made for such things at
/// frame times (whose number a second follows the screen) leave the game's
/// own sequence alone, so the same seed and input play the same game at
/// any frame rate.
struct EffectRandom {
    /// A float from the closed range [min, max].
    static float range(float min, float max);
};

}  // namespace th

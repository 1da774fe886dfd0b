// Small deterministic random generator (splitmix64). Every painter and every
// sound seeds its own, so the output never depends on call order elsewhere.
#pragma once

#include <cstdint>

namespace assetgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    /// Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }
    /// Uniform integer 0 .. n-1 (0 when n <= 0).
    int below(int n) { return n > 0 ? int(next() % uint64_t(n)) : 0; }

private:
    uint64_t state_;
};

}  // namespace assetgen

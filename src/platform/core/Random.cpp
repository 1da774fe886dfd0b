#include "platform/core/Random.h"

namespace th {
namespace {

// splitmix64 seeding a xoshiro256** generator: small, fast and the same on
// every platform, unlike the standard distributions.
struct State {
    std::uint64_t s[4];
};

State& state() {
    static State st{{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull}};
    return st;
}

State& effectState() {
    static State st{{0xD1B54A32D192ED03ull, 0xABA4F0A38F1C0E55ull, 0x8CB92BA72F3D8DD7ull, 0x6A09E667F3BCC909ull}};
    return st;
}

// Mixed into the seed of the effects' sequence, so it does not repeat the
// game's own.
constexpr std::uint64_t kEffectSeedMix = 0xEFFEC75EEDull;

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::seed(std::uint64_t seed) {
    std::uint64_t x = seed ? seed : 0x5EED5EED5EEDull;
    std::uint64_t e = x ^ kEffectSeedMix;
    for (auto& w : state().s) w = splitmix(x);
    for (auto& w : effectState().s) w = splitmix(e);
}

namespace {

std::uint64_t nextOf(State& st) {
    auto& s = st.s;
    std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

float rangeOf(State& st, float min, float max) {
    // 24 random bits over 2^24 − 1 steps reach both ends of the range.
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    auto bits = static_cast<std::uint32_t>(nextOf(st) >> 40);
    float u = static_cast<float>(bits) / static_cast<float>(kSteps);
    return min + (max - min) * u;
}

}  // namespace

std::uint64_t Random::next() { return nextOf(state()); }

float Random::range(float min, float max) { return rangeOf(state(), min, max); }

float EffectRandom::range(float min, float max) { return rangeOf(effectState(), min, max); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

}  // namespace th

// Uniform choice of one entry of a list, from the game's random source.
#pragma once

#include <vector>

#include "platform/core/Random.h"

/// One entry of `items`, each equally likely. `items` must not be empty.
template <class T>
const T& pickRandom(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(th::Random::below(static_cast<int>(items.size())))];
}

// The colour table of the world effects: score pop-ups by amount (0..5) and
// the wave banner (6, white).
#pragma once

#include <array>

#include "platform/core/Math.h"

inline constexpr std::array<th::Color, 7> kEffectColors{{
    {0, 0.6f, 0, 1},     // 0 dark green: pop-ups of 1 to 8
    {0, 0, 0.6f, 1},     // 1 dark blue: 9 to 16
    {0.6f, 0, 0.6f, 1},  // 2 purple: 17 to 24
    {1, 0, 0, 1},        // 3 red: 25 to 33
    {1, 0.35f, 0, 1},    // 4 orange: 34 to 41
    {1, 1, 0, 1},        // 5 yellow: 42 and more
    {1, 1, 1, 1},        // 6 white: the wave banner
}};

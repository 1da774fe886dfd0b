// The local scoreboard menu. For now only the highlight it carries from the
// end of a game to its next showing; the menu itself comes with the menu
// framework.
#pragma once

#include <cstdint>

class MenuCorvaneMyScores {
public:
    /// Row of the collective-score table to highlight on the next showing,
    /// -1 for none. Written by HighScores::AddScore, spent by the showing.
    static inline std::int32_t latestScore = -1;
};

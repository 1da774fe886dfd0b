// CheatHandler: listens to what is typed and recognises two codes. The
// first ends the current wave game as won with at least the level's passing
// score; the second records the passing score of every level, which opens
// them all. The game manager adds it to its own object, so it listens in
// every scene.
#pragma once

#include <array>
#include <string>

#include "platform/core/Component.h"

class CheatHandler : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    std::string runningCheatString;                             // everything typed since the last recognised code
    std::array<std::string, 2> cheats{"blurgo", "wizzlehoft"};  // the codes, in the order they are tested

    /// While any key or mouse button is held: appends this frame's typed
    /// characters and carries out every code found in the typed text.
    void update() override;

private:
    /// Adds the level's passing score to the player's score and ends a game
    /// that is still running as won.
    void WinLevel();
    /// Records the passing score of every level and reloads the high scores.
    void UnlockAllLevels();
};

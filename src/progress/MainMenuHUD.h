// MainMenuHUD: the main menu's coin display. It shows the avatar's coin
// count in every text of coinsTexts. Once the scene's fade-in is over, the
// display either jumps to the count in one silent step or, after a level
// that paid coins in this run, counts up by halving the remaining gap, at
// most one step per frame and at least waitTime of real time apart, with a
// pop and a sound at each step.
//
// Sections: fields, hooks.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace th {
class SoundSource;
class UiText;
}  // namespace th
class PlayerAvatar;
class Popper;

class MainMenuHUD : public th::Component {
public:
    // --- fields, in data order ---------------------------------------------------
    std::vector<th::Ref<th::UiText>> coinsTexts;  // every text showing the count (e.g. a text and its shadow)
    int atCoins = 0;                              // the count now shown
    int interval = 0;                             // size of the last counting step
    float changeTime = 0;                         // real time of the last counting step, seconds
    float waitTime = 0.1f;                        // least real time between two counting steps, seconds

    /// The avatar whose coins are shown (nullptr until found).
    PlayerAvatar* avatar() const;

    // --- hooks ---------------------------------------------------------------------
    /// Finds the scene's avatar (unless one is set), the sound source on this
    /// object or below it, and the scene's popper.
    void start() override;
    /// Moves the display one step towards the avatar's coins when it is due.
    void update() override;

private:
    /// One halving step towards the coins, with a pop and a sound.
    void IncrementCoinsDisplay();
    /// Shows the coins at once, silently.
    void SetCoinsDisplay();
    void showAtCoins();

    th::Ref<PlayerAvatar> playerAvatar;  // whose coins are shown
    th::Ref<Popper> popper;              // popped at each counting step
    th::Ref<th::SoundSource> audio;      // played at each counting step
};

// The game-over screen: time, wave, score, bonus and final score, filled
// in every frame from the player while it shows.
//
// One of the in-game screens MenuInGame is built from; its fields are data
// fields of MenuInGame.
#pragma once

#include "platform/core/Handle.h"

namespace th {
class Canvas;
class UiText;
}  // namespace th
class PlayerController;

class GameOverScreen {
public:
    th::Ref<th::Canvas> GameOverMenu;                                              // the game-over screen
    th::Ref<th::UiText> overTime, overWave, overScore, overBonus, overFinalScore;  // game-over texts

protected:
    void FillGameOver(const PlayerController& player);
};

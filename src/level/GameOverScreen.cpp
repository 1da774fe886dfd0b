/*
 * Writes the player's figures and the level time into the end screen's texts, dropping the
 * fractions of the scores and the time; without level settings the time reads "Time: 0 secs."
 */
#include "level/GameOverScreen.h"

#include <string>

#include "level/InGameScreen.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"

void GameOverScreen::FillGameOver(const PlayerController& player) {
    using screen::cutInt;
    using screen::setText;
    setText(overTime, screen::timeText(LevelSettings::instance() ? LevelSettings::instance()->levelTime : 0));
    setText(overWave, "Wave: " + std::to_string(player.getWave()));
    setText(overScore, "Score: " + std::to_string(cutInt(player.score)));
    setText(overBonus, "Bonus: " + std::to_string(cutInt(player.bonus)));
    setText(overFinalScore, "Final Score: " + std::to_string(cutInt(player.final_score)));
}

// MenuCorvane: the level-select menu of the Corvane mode. It shows each
// level's best score on its button, locks the buttons of levels not yet
// reached, makes the next level to play pulse, starts levels and leads to
// the local and the global scoreboards.
//
// Scene layout (found by child name): a child "Panel" holding one button
// per level slot, "Level1" to "Level6" for level numbers 0 to 5, each with
// the pictures "Image" and "Badge", the texts "Score", "ScoreShadowA" and
// "ScoreShadowB" and a ScalerHover.
#pragma once

#include "ui/Menu.h"

namespace th {
class Button;
}

class MenuCorvane : public Menu {
public:
    // --- fields, in data order -------------------------------------------------
    th::Ref<Menu> corvaneScoreboardMenu;        // the local scoreboard
    th::Ref<Menu> corvaneGlobalScoreboardMenu;  // the global scoreboard

    // --- operations ---------------------------------------------------------------
    /// The base opening, then LoadScores.
    void OpenMenu(PanelAnim overrideOpenAnim) override;
    /// Closes this menu and opens the local scoreboard, both with toNextAnim.
    void OpenCorvaneScoreboardMenu();
    /// Closes this menu and opens the global scoreboard, both with toNextAnim.
    void OpenCorvaneGlobalScoreboardMenu();
    /// Reloads the best scores and refreshes the level buttons: scores,
    /// locks, and the pulse on the next level to play.
    void LoadScores();
    /// Starts the level at build index `scene` through the game manager.
    void StartLevel(int scene);

    // --- hooks ------------------------------------------------------------------------
    /// The back key opens the previous menu.
    void update() override;

private:
    void openScoreboard(Menu* board);
    th::GameObject* levelButton(int levelNum) const;
};

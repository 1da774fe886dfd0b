// MenuSelectMode: the screen that chooses a game mode; its button for the
// Corvane mode leads to the Corvane level-select menu.
#pragma once

#include "ui/Menu.h"

class MenuSelectMode : public Menu {
public:
    th::Ref<Menu> corvaneLevelsMenu;  // the Corvane level-select menu, set in the scene

    /// Closes this menu and opens corvaneLevelsMenu, both with toNextAnim.
    /// Does nothing without a level menu.
    void OpenCorvaneLevelsMenu();
};

#include "progress/MenuReturn.h"

#include "level/GameManager.h"
#include "platform/core/World.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuGlobalScoreboard.h"

namespace {

Menu* boardFor(MenuOnReturn screen) {
    switch (screen) {
        case MenuOnReturn::LocalScoreboard: return th::findObjectOfType<MenuCorvaneMyScores>();
        case MenuOnReturn::GlobalScoreboard: return th::findObjectOfType<MenuGlobalScoreboard>();
        default: return nullptr;
    }
}

}  // namespace

namespace menu_return {

void showAfterGame(MenuOnReturn screen) {
    if (Menu* board = boardFor(screen)) {
        if (Menu* current = Menu::GetCurrentMenu()) current->CloseMenu(PanelAnim::Slide);
        board->OpenMenu(PanelAnim::Slide);
        return;
    }
    if (GameManager* gm = GameManager::instance()) gm->menuOnReturn = screen;
}

bool openRequested() {
    GameManager* gm = GameManager::instance();
    if (!gm || gm->menuOnReturn == MenuOnReturn::Main) return false;
    Menu* board = boardFor(gm->menuOnReturn);
    gm->menuOnReturn = MenuOnReturn::Main;
    if (!board) return false;
    board->OpenMenu(PanelAnim::Slide);
    return true;
}

}  // namespace menu_return

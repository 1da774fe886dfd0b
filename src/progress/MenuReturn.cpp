/*
 * Sends the player from a finished game to a scoreboard, at once or by way of the session's return
 * screen, with boardFor turning the enum value into a loaded menu.
 */
#include "progress/MenuReturn.h"

#include "game/Session.h"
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
    // Main also ends up here, since boardFor has no board for it, and replaces an older request.
    if (game::Session* session = game::currentSession()) session->setReturnScreen(screen);
}

bool openRequested() {
    game::Session* session = game::currentSession();
    if (!session || session->returnScreen() == MenuOnReturn::Main) return false;
    Menu* board = boardFor(session->returnScreen());
    // Cleared before the null check, so a request whose board is absent is dropped and not tried
    // again.
    session->setReturnScreen(MenuOnReturn::Main);
    if (!board) return false;
    board->OpenMenu(PanelAnim::Slide);
    return true;
}

}  // namespace menu_return

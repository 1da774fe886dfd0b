// The end of a game asks the main-menu scene to show a scoreboard. A level
// scene holds no menu screens, so the request is kept on the surviving game
// manager and the menu scene opens that board when it starts.
#pragma once

#include "ui/UiTypes.h"

namespace menu_return {
/// At the end of a game: when the menu screens are loaded, closes the
/// current menu and opens `screen` at once; otherwise keeps `screen` for
/// the menu scene's next start.
void showAfterGame(MenuOnReturn screen);
/// At the start of the menu scene: opens the screen kept by showAfterGame
/// (and forgets it). False when no board is kept or the scene lacks it, so
/// the caller opens its own first screen.
bool openRequested();
}  // namespace menu_return

// The pause menu, shown while paused once the intro has been left. It has
// no texts of its own; its buttons are bound to MenuInGame's operations.
//
// One of the in-game screens MenuInGame is built from; its field is a data
// field of MenuInGame.
#pragma once

#include "platform/core/Handle.h"

namespace th {
class Canvas;
}

class PauseScreen {
public:
    th::Ref<th::Canvas> InGameMenu;  // the pause menu
};

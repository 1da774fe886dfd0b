// MenuHUD: a plain score label at the top of the screen during play.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Gui.h"

class MenuHUD : public th::Component {
public:
    MenuHUD();

    th::GuiRect textarea;  // label place: the top strip, screen width when created x 20 pixels

    /// The label's text: "Score:" and the player's score while a level is
    /// being played with a player; empty otherwise (nothing is drawn).
    std::string labelText() const;
    /// Draws the label when there is one.
    void onGui() override;
};

// The level scene's user interface: five screens, each a class of its own
// that holds its fields and fills itself in (HudScreen while playing,
// IntroScreen when the level opens, PauseScreen, LevelCompleteScreen with
// its counting-up tally and treasure grade, GameOverScreen). MenuInGame is
// the one component built from them: every frame it picks the screen that
// suits the game mode, slides or pops the screens' panels in and out, and
// lets only the shown screen's controls answer; its public operations are
// bound to the screens' buttons. The screens' fields are its data fields,
// under their own data keys.
//
// Sections: fields, button operations, mode changes, hooks, screen rules.
#pragma once

#include <cstdint>
#include <vector>

#include "game/GameTypes.h"
#include "level/GameOverScreen.h"
#include "level/HudScreen.h"
#include "level/IntroScreen.h"
#include "level/LevelCompleteScreen.h"
#include "level/PauseScreen.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace th {
class Canvas;
class Selectable;
}  // namespace th
class AnimatedPanel;

class MenuInGame : public th::Component,
                   public HudScreen,
                   public IntroScreen,
                   public PauseScreen,
                   public LevelCompleteScreen,
                   public GameOverScreen {
public:
    // --- fields (the screens' own are in their classes) -----------------------------
    bool introDone = false;                 // the intro screen has been left
    GameMode prevMode = GameMode::Neutral;  // the mode seen on the previous frame

    // --- button operations ---------------------------------------------------------
    /// Back to the game from the intro screen or the pause menu: Playing and
    /// time scale 1, written directly (not through SetMode).
    void ResumeGame();
    /// The next level below build index 5, otherwise back to the menu.
    void NextLevel();
    /// Starts the active scene again.
    void RestartLevel();
    /// Back to the main menu; after a won level the level menu reloads its scores first.
    void ExitToMenu();
    /// Quits the application; where it cannot end itself (a browser),
    /// goes back to the main menu.
    void ExitGame();
    /// The HUD's pause control: what the Escape key does in a level
    /// (GameManager.TogglePause), for phones that have neither a key nor a
    /// back gesture.
    void PauseGame();

    // --- mode changes ------------------------------------------------------------------
    /// A change to `mode`: the first Playing leaves the intro for good;
    /// LevelComplete readies the tally from the player's totals. The panels
    /// follow the mode in update (settleScreen), not here.
    void ReactToMode(GameMode mode);
    /// The screen that goes with the present mode has come in, and after a
    /// won level the tally stands still (for runs that stop at the end screen).
    bool endScreenSettled() const;
    /// The animated panel of the screen that `mode` shows (the intro for
    /// Paused before the intro is left); nullptr for none.
    AnimatedPanel* screenPanel(GameMode mode) const;
    /// The canvas of the screen that `mode` shows; an empty reference for
    /// Playing, Tutorial and Neutral.
    const th::Ref<th::Canvas>& screenCanvas(GameMode mode) const;

    // --- hooks ------------------------------------------------------------------------
    void start() override;
    void update() override;

private:
    /// Brings the screen's panel to where the mode wants it: in view when
    /// `wanted`, out of view otherwise, whatever it was doing. Its canvas is
    /// drawn only while the panel is wanted or on its way out, and its
    /// controls answer only while it is wanted.
    void settleScreen(const th::Ref<th::Canvas>& canvas, bool wanted);
    /// A panel at rest in view: at the centre after a slide, popped in after a pop.
    static bool restsInView(const AnimatedPanel& panel);
    static void show(const th::Ref<th::Canvas>& canvas, bool on);

    // The controls under each screen's canvas, gathered again only when the
    // hierarchy changes (th::structureVersion()) rather than every frame.
    struct ScreenControls {
        const th::Canvas* canvas = nullptr;
        std::uint64_t version = 0;
        std::vector<th::Selectable*> controls;
    };
    std::vector<ScreenControls> screenControls_;
};

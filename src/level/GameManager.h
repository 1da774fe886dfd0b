// The game manager: the one object that lives for the whole run. It holds
// the game mode and the time scale, pauses and resumes, starts, restarts and
// leaves levels, pays coins, and serves the Escape and S keys.
//
// Sections: fields, single instance, modes, scene changes, coins, frame work.
#pragma once

#include <cstdint>
#include <string>

#include "game/GameTypes.h"
#include "game/Session.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class PlayerController;
class SceneFadeInOut;
class CheatHandler;

class GameManager : public th::Component, public game::Session {
public:
    // --- fields, in data order -----------------------------------------------
    th::Ref<SceneFadeInOut> sceneFader;  // found in the loaded scenes by adoptScene
    th::Ref<PlayerController> player;    // found in the loaded scenes; none in the main menu
    std::string username = "Pellam";     // user name for the game service
    th::Ref<CheatHandler> cheater;       // typed-code handler, added by adoptScene
    GameMode mode = GameMode::Playing;   // current mode
    float pauseTime = 0;          // scene real time (game/SceneClock.h) of the last accepted pause toggle, seconds
    int mainMenuSceneIndex = 1;   // build index of the main menu
    bool playerRewarded = false;  // set by the first coin award of the run, never cleared
    // Menu request: the screen the main-menu scene opens on its next start
    // (set at the end of a game, spent by the menu scene, dropped when
    // another level is loaded instead).
    MenuOnReturn menuOnReturn = MenuOnReturn::Main;

    // --- single instance -------------------------------------------------------
    /// The surviving game manager (game/SingleInstance.h); when none is
    /// stored (or it was destroyed) the first one in the loaded scenes is
    /// stored and returned. nullptr when there is none at all.
    static GameManager* instance();

    // --- modes -----------------------------------------------------------------
    /// Stores the mode; time scale 1 for `Playing`, 0 for every other mode.
    void SetMode(GameMode game_mode) override;
    /// Playing <-> Paused, at most once per quarter second of real time;
    /// other modes are left alone.
    void TogglePause();

    // --- scene changes -----------------------------------------------------------
    /// Starts (or restarts) the level at build index `scene`: Neutral, the
    /// player's tally reset, fade out and load.
    void NewGame(int scene) override;
    /// Goes on to the scene after the active one, resetting the player's level state.
    void NextLevel();
    /// Destroys the player and returns to the main menu (mainMenuSceneIndex,
    /// build index 1 unless a scene says otherwise).
    void ExitToMenu();
    /// Quits the application; where it cannot end itself (a browser),
    /// goes back to the main menu.
    void Exit();

    // --- the session as the lower folders see it ---------------------------------
    GameMode gameMode() const override { return mode; }
    int mainMenuScene() const override { return mainMenuSceneIndex; }
    const std::string& currentUsername() const override { return username; }
    void setUsername(const std::string& name) override { username = name; }
    bool coinsAwarded() const override { return playerRewarded; }
    bool sceneUncovered() const override;
    MenuOnReturn returnScreen() const override { return menuOnReturn; }
    void setReturnScreen(MenuOnReturn screen) override { menuOnReturn = screen; }
    game::PlayerTally* tally() override;

    // --- coins -------------------------------------------------------------------
    /// Adds `coins` to the player-data file at once (load, add, save).
    void RewardPlayer(int coins);

    /// Takes over the loaded scene: finds the scene's fader and player and freezes a
    /// level scene in `Paused`. Run before the survivor's first frame and
    /// again whenever a later scene brings its own game manager. Idempotent.
    void adoptScene();

    // --- frame-loop hooks ----------------------------------------------------------
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    /// Fades out and loads `scene` (-1: the scene after the active one).
    void endScene(int scene);
    void captureScreenshot() const;
};

/// The file name a screenshot is saved under, from the device's short date
/// and short time texts, the frame number and the screen size in pixels.
/// Example: ("12/17/2026", "3:54 PM", 1234, 1920, 1080) gives
/// "Screenshot_12172026_3_54PM__1234_1920x1080.png".
std::string screenshotFileName(const std::string& shortDate, const std::string& shortTime, std::int64_t frame,
                               int screenWidth, int screenHeight);

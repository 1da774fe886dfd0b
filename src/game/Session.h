// The running game as the folders below the level see it: the session that
// lasts the whole run, the player's tally in the level being played, the
// loaded level's settings and the goal the pirates sail for. The level
// folder implements these interfaces (GameManager, PlayerController,
// LevelSettings, Treasure) and tells this header how to find the current
// ones; menus, props and pirates call them without including level code.
#pragma once

#include <string>

#include "game/GameTypes.h"
#include "platform/core/Math.h"

namespace th {
class GameObject;
}

namespace game {

/// The player's tally in the level being played.
class PlayerTally {
public:
    virtual ~PlayerTally() = default;
    virtual float getScore() const = 0;
    virtual float getFinalScore() const = 0;
    /// Experience level, always whole.
    virtual float getLevel() const = 0;
    /// The wave as shown to the player, from 1.
    virtual int getWave() const = 0;
    virtual int getTaps() const = 0;
    virtual int getHits() const = 0;
    /// The gun of both cannons (a tower's shot deals the same damage).
    virtual Gun currentGun() const = 0;
    virtual void addScore(float add) = 0;
    virtual void addXP(float exp) = 0;
    /// A score pop-up at `pos`.
    virtual void addScoreEffect(th::Vec3 pos, float score) = 0;
};

/// The session: one per run, kept across scene loads.
class Session {
public:
    virtual ~Session() = default;
    virtual GameMode gameMode() const = 0;
    /// Stores the mode; time scale 1 for `Playing`, 0 for every other mode.
    virtual void SetMode(GameMode mode) = 0;
    /// Starts (or restarts) the level at build index `scene`.
    virtual void NewGame(int scene) = 0;
    /// Build index of the main menu.
    virtual int mainMenuScene() const = 0;
    /// The user name games are posted under.
    virtual const std::string& currentUsername() const = 0;
    virtual void setUsername(const std::string& name) = 0;
    /// Coins were awarded in this run (the menu counts them up).
    virtual bool coinsAwarded() const = 0;
    /// The scene's fade-in has uncovered it (false without a fader).
    virtual bool sceneUncovered() const = 0;
    /// The screen the main-menu scene opens on when it next starts.
    virtual MenuOnReturn returnScreen() const = 0;
    virtual void setReturnScreen(MenuOnReturn screen) = 0;
    /// The player of the level being played; nullptr in the menus.
    virtual PlayerTally* tally() = 0;
};

/// The loaded level's settings.
class LevelInfo {
public:
    virtual ~LevelInfo() = default;
    virtual LevelType kind() const = 0;
    /// Cap on the level pirates roll.
    virtual int pirateLevelCap() const = 0;
    /// Play time of this level so far, scaled seconds.
    virtual float playTime() const = 0;
};

/// What the pirates sail for; found among the scene's components.
class PirateGoal {
public:
    virtual ~PirateGoal() = default;
    virtual th::GameObject* goalObject() = 0;
};

/// The session of the run; nullptr when there is none.
Session* currentSession();
/// The session's mode is `Playing` (false without a session).
bool playing();
/// The loaded level's settings; nullptr outside level scenes.
LevelInfo* currentLevel();
/// The first pirate goal of the loaded scenes; nullptr when there is none.
th::GameObject* currentGoal();

/// For the level folder: how the current session and level are found.
using SessionFinder = Session* (*)();
using LevelFinder = LevelInfo* (*)();
bool setSessionFinder(SessionFinder finder);
bool setLevelFinder(LevelFinder finder);

}  // namespace game

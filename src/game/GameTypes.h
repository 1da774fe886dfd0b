// Enumerations shared by level play, the pirates and the menus, with their
// names for data files. All are stored as 32-bit integers.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/FieldCodec.h"

/// What the game is doing; only `Playing` lets input, pirates, crates and
/// waves act. The time scale is 1 in `Playing` and 0 in every other mode.
enum class GameMode : std::int32_t {
    Neutral = 0,        // between scenes: a scene change has been requested
    Playing = 1,        // a level is running
    Paused = 2,         // a level is loaded but frozen (every level opens so)
    LevelComplete = 3,  // the level was won; the level-complete screen is up
    GameOver = 4,       // the level was lost; the game-over screen is up
    Tutorial = 5,       // a tutorial message is shown over a frozen level
};

/// Why a game was lost (recorded only).
enum class GameOverReason : std::int32_t { Death = 0, OutOfBombs = 1 };

/// Kind of level.
enum class LevelType : std::int32_t {
    Corvane = 0,      // numbered wave level: won after the last wave, lost at the treasure
    CorvaneOpen = 1,  // open waters: endless waves; reaching the treasure completes it
    Tarnhold = 2,     // the tower-defence map
};

/// The player's gun; sets the reload time of both cannons.
enum class Gun : std::int32_t { None = 0, Default = 1, FastCannon = 2, MachineGun = 3 };

/// Half of the screen a tap landed on; `None` marks a refused tap.
enum class TapLocation : std::int32_t { None = 0, Left = 1, Right = 2 };

/// Content of an item crate; `Random` is resolved when the crate is made.
enum class CrateType : std::int32_t { Empty = 0, Food = 1, Cannon = 2, Explosive = 3, Random = 4 };

/// The screen the main-menu scene opens when it next starts: the end of a
/// game asks for a scoreboard, which is kept (on the game manager) across
/// the load of the menu scene.
enum class MenuOnReturn : std::int32_t {
    Main = 0,              // the title screen
    LocalScoreboard = 1,   // the device's own table, latest game highlighted
    GlobalScoreboard = 2,  // the service's board, the player's entries highlighted
};

TH_ENUM_NAMES(GameMode, "Neutral", "Playing", "Paused", "LevelComplete", "GameOver", "Tutorial");
TH_ENUM_NAMES(GameOverReason, "Death", "OutOfBombs");
TH_ENUM_NAMES(LevelType, "Corvane", "CorvaneOpen", "Tarnhold");
TH_ENUM_NAMES(Gun, "None", "Default", "FastCannon", "MachineGun");
TH_ENUM_NAMES(TapLocation, "None", "Left", "Right");
TH_ENUM_NAMES(CrateType, "Empty", "Food", "Cannon", "Explosive", "Random");
TH_ENUM_NAMES(MenuOnReturn, "Main", "LocalScoreboard", "GlobalScoreboard");

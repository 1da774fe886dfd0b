// The names of the messages game objects send each other by name, and of the
// operations scene data calls by name (a button's click, an animation event).
// Every sender and every registration uses these constants, so a message is
// spelt in one place. Code that knows the receiving type calls it directly;
// a message by name is for receivers of several unrelated types.
//
// This header sits at the bottom of the game's folders (src/game): any game
// folder may include it, and it includes nothing of the game.
#pragma once

namespace msg {

/// One tap or cannon shot on an object: received by pirates, crates and
/// tower sites, sent by the player controller and by towers.
inline constexpr const char* MouseClick = "MouseClick";

/// A tower site starts (or stops) taking part in the defence for a wave.
inline constexpr const char* ActivateTower = "ActivateTower";
inline constexpr const char* DeactivateTower = "DeactivateTower";

/// A score screen reloads the scores it shows.
inline constexpr const char* LoadScores = "LoadScores";

}  // namespace msg

// The level's input record, kept from the level scene's first frame to the
// end of its game (game/GameRecord.h): when a level scene loads, the level
// starts from a state of its own, whatever the session did before it, so
// that a fresh run of the game into that scene with the record's seed and
// frames plays the same game.
//
// At the load of a level scene (the frame's end, before its objects wake):
// the random sources are seeded anew (the run's own seed for the first
// scene of a run; for a later level a fresh seed in a player's unseeded
// run, and one drawn from the game's sequence in a run that must repeat,
// given a seed, recorded or replayed, so that a replay of a whole session
// stays exact), the player left from an earlier level
// goes (the level's PlayerStart makes a fresh one, as in a fresh run), the
// typed cheat text and the pirates' numbering start again (the pause guard
// with every scene, as it reads the scene's clock),
// and the record begins with the tutorial's progress in its header. Every
// frame then adds its input and real delta until the game is posted; a
// cheat, frames captured at a fixed rate or a screen that changes size or
// safe area drop the record. A replay gives the tutorial the progress its
// record names, and the screen the safe area.
#pragma once

#include <optional>

/// The tutorial progress a replayed record names, for Tutorial::Load:
/// nullopt outside replays of records that name one.
struct RecordedTutorial {
    bool enabled = false;
    int atMessage = 0;
};
std::optional<RecordedTutorial>& recordedTutorial();

/// A cheat was used: the running level's record is dropped.
void levelRecordCheated();

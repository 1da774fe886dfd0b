// Real (unscaled) seconds since the active scene was loaded, summed frame
// by frame from the frames' own deltas. A scene's screens time their fades,
// slides and key guards by it: the same frames give the same times to the
// bit, whether the scene is the first of a fresh run (a replay) or comes
// after hours of a session, where the run's real time has lost the
// precision of its smaller digits.
#pragma once

namespace game {

/// Unscaled seconds since the active scene was loaded (0 before its first
/// frame, and without an engine).
float sceneRealTime();

}  // namespace game

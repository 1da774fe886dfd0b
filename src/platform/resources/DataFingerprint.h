// DataFingerprint: one short text that names the game data a build plays
// with, so that a recorded game is only ever replayed on the same data. Two
// data folders have the same fingerprint exactly when the files that shape
// play are byte for byte the same: scenes/build.json, the scenes it lists,
// and every file under templates/ and maps/. Samples, the service's hints and
// scenes outside the build list are left out (the web build downloads those
// later, and none of them changes a game).
#pragma once

#include <filesystem>
#include <string>

namespace th {

/// The fingerprint of the data folder `dataRoot` (the folder holding scenes/,
/// templates/ and maps/): "fnv1a64:" and 16 lower-case hex digits. A file
/// that cannot be read counts as its path with no contents; a missing
/// build list is fingerprinted as missing. Never throws.
std::string dataFingerprint(const std::filesystem::path& dataRoot);

}  // namespace th

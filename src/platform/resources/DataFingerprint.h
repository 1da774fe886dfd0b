// The fingerprint of a data folder: what an input record names so that it is
// replayed only against the data it was played with.
#pragma once

#include <filesystem>
#include <string>

namespace th {

/// The fingerprint of the data under `dataRoot` (stand-in until the real
/// one lands: the folder's name only).
inline std::string dataFingerprint(const std::filesystem::path& dataRoot) { return dataRoot.filename().string(); }

}  // namespace th

// Review aids over a generated folder, used by `tarnhold-tool assets`:
// a contact sheet of every sprite with its name, and a listing of every
// sound clip with its length and peak, both checked against the manifests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct SheetOptions {
    std::string onlyPrefix;  // draw only sprites whose name starts with this; empty = all
    int cell = 136;          // px per cell; larger sprites are scaled down to fit
    int columns = 12;
};

/// Draws every sprite listed in <genDir>/sprites/manifest.json, grouped by
/// folder and labelled with its name, into the PNG `out`. Sprites whose file
/// is missing or unreadable get a red cell and a line in `problems`. Returns
/// false (with `problems` saying why) when the manifest itself is unusable or
/// the sheet cannot be written; `drawn` counts the sprites drawn.
bool writeContactSheet(const std::filesystem::path& genDir, const std::filesystem::path& out,
                       const SheetOptions& options, int& drawn, std::vector<std::string>& problems);

/// One clip of the sound manifest with what its WAV file really holds.
struct ClipReport {
    std::string name, file;
    double manifestSeconds = 0, manifestPeak = 0;
    double seconds = 0, peak = 0;  // measured; 0 when the file is unreadable
    std::string problem;           // empty when the clip is sound
};

/// Reads <genDir>/sounds/manifest.json and every WAV it names. A clip's
/// problem is set when its file is missing or damaged, disagrees with the
/// manifest, or peaks above -1 dBFS. Returns false with `error` set when the
/// manifest cannot be read.
bool reviewSounds(const std::filesystem::path& genDir, std::vector<ClipReport>& clips, std::string& error);

}  // namespace assetgen

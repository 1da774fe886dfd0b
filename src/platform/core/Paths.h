// Folders the game reads from and writes to.
#pragma once

#include <string>
#include <vector>

namespace th {

/// The persistent data folder where save files live. Defaults to
/// $XDG_DATA_HOME/tarnhold or ~/.local/share/tarnhold; created on first use.
const std::string& persistentDataPath();
/// Replaces the persistent data folder (the --save-dir option, tests).
void setPersistentDataPath(std::string path);

/// The folder for settings: $XDG_CONFIG_HOME/tarnhold or ~/.config/tarnhold.
std::string configPath();

/// Folders searched, in order, for data files (scenes, templates, art):
/// the --data folder (default: the built-in data folder) and the folder of
/// generated assets. The built-in folders of an installed program are
/// ../share/tarnhold/data and ../share/tarnhold/generated next to its
/// executable; a program run from the build tree uses the source data/
/// folder and the build's generated/ folder.
const std::vector<std::string>& dataSearchPath();
void setDataSearchPath(std::vector<std::string> folders);

/// The built-in folder of generated assets (see dataSearchPath()).
const std::string& generatedDataPath();

/// The first existing file named `relative` under the data search path, or
/// an empty string.
std::string findDataFile(const std::string& relative);
/// The same under `folders` in place of the search path (safe on any thread).
std::string findDataFile(const std::string& relative, const std::vector<std::string>& folders);

}  // namespace th

/*
 * Works out where the program reads its data and keeps its files. The persistent and config
 * folders come from the environment, while data files are looked up through an ordered folder list
 * that starts as the built-in pair. That pair is settled once, on first use; the persistent path
 * and the list can be replaced through their setters.
 */
#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace th {
namespace {

std::string homeRelative(const char* xdgVar, const char* fallback) {
    // A variable set to an empty string counts as unset. With no XDG_DATA_HOME and HOME=/home/me,
    // the data folder is /home/me/.local/share/tarnhold.
    if (const char* xdg = std::getenv(xdgVar); xdg && *xdg) return std::string(xdg) + "/tarnhold";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback + "/tarnhold";
}

std::string& persistentPath() {
    static std::string p;
    return p;
}

// The built-in data and generated folders: the installed ones when this
// program sits in an installed tree (<prefix>/bin/tarnhold with
// <prefix>/share/tarnhold/data), otherwise the build tree's.
struct BuiltInFolders {
    std::string data = TARNHOLD_DATA_DIR;
    std::string generated = TARNHOLD_GEN_DIR;
    BuiltInFolders() {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Without a readable link the build tree's folders stay in place.
        if (ec) return;
        std::filesystem::path share = exe.parent_path().parent_path() / "share" / "tarnhold";
        // Both folders switch together, so data and generated files come from the same tree.
        if (std::filesystem::is_regular_file(share / "data" / "scenes" / "build.json", ec)) {
            data = (share / "data").string();
            generated = (share / "generated").string();
        }
    }
};

const BuiltInFolders& builtIn() {
    static const BuiltInFolders f;
    return f;
}

std::vector<std::string>& searchPath() {
    // Order matters: a file present in both folders is taken from data.
    static std::vector<std::string> p{builtIn().data, builtIn().generated};
    return p;
}

}  // namespace

const std::string& persistentDataPath() {
    auto& p = persistentPath();
    // The default is filled in only while the path is empty, so a path set earlier wins.
    if (p.empty()) setPersistentDataPath(homeRelative("XDG_DATA_HOME", ".local/share"));
    return p;
}

void setPersistentDataPath(std::string path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);  // a failure shows up when a file is written
    persistentPath() = std::move(path);
}

std::string configPath() { return homeRelative("XDG_CONFIG_HOME", ".config"); }

const std::vector<std::string>& dataSearchPath() { return searchPath(); }
const std::string& generatedDataPath() { return builtIn().generated; }
void setDataSearchPath(std::vector<std::string> folders) { searchPath() = std::move(folders); }

std::string findDataFile(const std::string& relative) { return findDataFile(relative, searchPath()); }

std::string findDataFile(const std::string& relative, const std::vector<std::string>& folders) {
    std::error_code ec;
    // An absolute path skips the folders and is returned unchanged if it names a regular file.
    if (!relative.empty() && relative[0] == '/') {
        return std::filesystem::is_regular_file(relative, ec) ? relative : std::string();
    }
    for (const auto& folder : folders) {
        std::string candidate = folder + "/" + relative;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

}  // namespace th

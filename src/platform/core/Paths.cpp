#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace th {
namespace {

std::string homeRelative(const char* xdgVar, const char* fallback) {
    if (const char* xdg = std::getenv(xdgVar); xdg && *xdg) return std::string(xdg) + "/tarnhold";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback + "/tarnhold";
}

std::string& persistentPath() {
    static std::string p;
    return p;
}

std::vector<std::string>& searchPath() {
    static std::vector<std::string> p{TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR};
    return p;
}

}  // namespace

const std::string& persistentDataPath() {
    auto& p = persistentPath();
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
void setDataSearchPath(std::vector<std::string> folders) { searchPath() = std::move(folders); }

std::string findDataFile(const std::string& relative) {
    std::error_code ec;
    if (!relative.empty() && relative[0] == '/') {
        return std::filesystem::is_regular_file(relative, ec) ? relative : std::string();
    }
    for (const auto& folder : searchPath()) {
        std::string candidate = folder + "/" + relative;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

}  // namespace th

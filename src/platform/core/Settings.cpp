#include "platform/core/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace th {
namespace {

std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> v = Settings::defaults();
    return v;
}

}  // namespace

const std::map<std::string, std::string>& Settings::defaults() {
    static const std::map<std::string, std::string> d = {
        {"service.baseUrl", "https://service.tarnhold.example/service"},
        {"fullGame.url", "https://tarnhold.example"},
        {"service.cookie", ""},
        {"window.width", "540"},
        {"window.height", "960"},
        {"window.fullscreen", "false"},
        {"sound.volume", "1.0"},
        {"capture.dir", ""},
        {"scenes.buildList", "scenes/build.json"},
    };
    return d;
}

bool Settings::load(const std::string& file) {
    std::string path = file.empty() ? configPath() + "/settings.json" : file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto j = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        logWarning(path + ": not a JSON object of settings; using the defaults");
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (v.is_string()) {
            values()[it.key()] = v.get<std::string>();
        } else if (v.is_number() || v.is_boolean()) {
            values()[it.key()] = v.dump();
        } else {
            logWarning(path + ": setting \"" + it.key() + "\" must be a string, number or boolean; ignored");
        }
    }
    return true;
}

bool Settings::set(const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    values()[assignment.substr(0, eq)] = assignment.substr(eq + 1);
    return true;
}

void Settings::set(const std::string& key, const std::string& value) { values()[key] = value; }

void Settings::reset() { values() = defaults(); }

std::string Settings::get(const std::string& key) {
    auto it = values().find(key);
    return it == values().end() ? std::string() : it->second;
}

float Settings::getFloat(const std::string& key) { return std::strtof(get(key).c_str(), nullptr); }
int Settings::getInt(const std::string& key) { return static_cast<int>(std::strtol(get(key).c_str(), nullptr, 10)); }
bool Settings::getBool(const std::string& key) {
    std::string v = get(key);
    return v == "true" || v == "1" || v == "yes";
}

}  // namespace th

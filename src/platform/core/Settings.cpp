/*
 * Holds the program's settings as text in one process-wide map and turns them into numbers or
 * flags only when asked. Values from the JSON file, from command-line overrides and from code go
 * through assign, which checks them against a table of rules before storing them. Later
 * assignments replace earlier ones, so overrides must be applied after the file is loaded. A
 * change counter goes up with each stored value and each reset, so callers can tell when a value
 * they parsed earlier may be stale.
 */
#include "platform/core/Settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/JsonBounds.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace th {
namespace {

unsigned& revisionCounter() {
    static unsigned n = 0;
    return n;
}

// Starts as a copy of the defaults, made on first use, so a lookup works even if no file was ever
// loaded.
std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> v = Settings::defaults();
    return v;
}

// What a known key accepts; keys not listed take any text.
struct Rule {
    // Flag rules leave min and max at 0, and check returns before it compares them.
    enum Kind { Number, Whole, Flag } kind;
    double min = 0, max = 0;
};

const std::map<std::string, Rule>& rules() {
    // The window's size also sizes every screen capture: 4096 x 4096 pixels
    // is 64 MiB a frame, the most a capture may ask for.
    static const std::map<std::string, Rule> r = {
        {"window.width", {Rule::Whole, 16, 4096}},
        {"window.height", {Rule::Whole, 16, 4096}},
        {"window.fullscreen", {Rule::Flag}},
        {"sound.volume", {Rule::Number, 0, 1}},
    };
    return r;
}

// Trims the six decimals that to_string writes: 4096 becomes "4096.000000", then "4096.", then
// "4096". The trimming stops at the point, so zeros of the whole part survive.
std::string formatBound(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// A whole-number setting's one spelling: optional '-', then 1 to 18 decimal
// digits (no sign '+', spaces, hex, exponent or fraction). The check and
// getInt both read values through it, so what passes the check is what
// the game uses.
bool parseWhole(const std::string& text, long long& out) {
    // A lone "-" leaves zero digits and is refused. Eighteen digits fit a long long, so the
    // conversion below cannot overflow. Leading zeros pass: "007" is 7.
    const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits == 0 || digits > 18 || text.find_first_not_of("0123456789", text.size() - digits) != std::string::npos)
        return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

std::string Settings::check(const std::string& key, const std::string& value) {
    auto it = rules().find(key);
    if (it == rules().end()) return "";
    const Rule& rule = it->second;
    const std::string range = formatBound(rule.min) + " to " + formatBound(rule.max);
    if (rule.kind == Rule::Flag) {
        static const char* kWords[] = {"true", "false", "1", "0", "yes", "no"};
        for (const char* w : kWords) {
            if (value == w) return "";
        }
        return "setting " + key + " must be true or false, not \"" + value + "\"";
    }
    long long whole = 0;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good value look bad.
    errno = 0;
    char* end = nullptr;
    // NAN marks a whole number that did not parse. For the other kind, end shows where strtod
    // stopped: "0.5x" stops at the x and is refused.
    const double d = rule.kind == Rule::Whole ? (parseWhole(value, whole) ? static_cast<double>(whole) : NAN)
                                              : std::strtod(value.c_str(), &end);
    const bool number = rule.kind == Rule::Whole
                            ? !std::isnan(d)
                            : !value.empty() && end && *end == '\0' && errno != ERANGE && std::isfinite(d);
    if (!number) {
        return "setting " + key + " must be a " + (rule.kind == Rule::Whole ? "whole number" : "number") + " from " +
               range + ", not \"" + value + "\"";
    }
    // Both bounds are allowed: a width of 4096 passes, 4097 does not.
    if (d < rule.min || d > rule.max) return "setting " + key + " must be from " + range + ", not " + value;
    return "";
}

bool Settings::known(const std::string& key) { return defaults().count(key) > 0; }

// An unknown key only draws a warning: it has no rule, so it is stored like the others. A refused
// value changes neither the map nor the revision.
bool Settings::assign(const std::string& key, const std::string& value, const std::string& where) {
    if (!known(key))
        logWarning(where + "unknown setting \"" + key + "\" (known: " + knownKeys() + "); ignored by the game");
    if (std::string problem = check(key, value); !problem.empty()) {
        logWarning(where + problem + "; keeping \"" + get(key) + "\"");
        return false;
    }
    values()[key] = value;
    ++revisionCounter();
    return true;
}

std::string Settings::knownKeys() {
    std::string out;
    for (const auto& [k, v] : defaults()) out += (out.empty() ? "" : ", ") + k;
    return out;
}

// Being listed here is what makes a key known; limits on its value come separately from rules().
const std::map<std::string, std::string>& Settings::defaults() {
    static const std::map<std::string, std::string> d = {
        {"service.baseUrl", "https://service.tarnhold.example/service"},
        {"fullGame.url", "https://tarnhold.example"},
        {"service.cookie", ""},
        {"window.width", std::to_string(kDefaultWindowWidth)},
        {"window.height", std::to_string(kDefaultWindowHeight)},
        {"window.fullscreen", "false"},
        {"sound.volume", "1.0"},
        {"capture.dir", ""},
        {"net.dnsServers", ""},
        {"scenes.buildList", "scenes/build.json"},
    };
    return d;
}

bool Settings::load(const std::string& file) {
    std::string path = file.empty() ? configPath() + "/settings.json" : file;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the read instead of passing as a missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    std::string text, error;
    if (!readRegularFile(path, text, error, kMaxSettingsFileBytes)) {
        logWarning(error + "; using the defaults");
        return false;
    }
    // Runs on the raw text, before the parser builds a tree from it.
    if (std::string deep = jsonDepthProblem(text); !deep.empty()) {
        logWarning(path + ": not read, its JSON is " + deep + "; using the defaults");
        return false;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // a syntax error, a cut-off file or a number beyond a double's range (1e999)
        logWarning(path + ": not valid JSON (" + e.what() + "); using the defaults");
        return false;
    }
    if (!j.is_object()) {
        logWarning(path + ": not a JSON object of settings; using the defaults");
        return false;
    }
    const std::string where = path + ": ";
    // Entries are assigned one by one, so a refused one does not stop the rest or change the true
    // result.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        // Strings are kept as spelled, so "2e2" in quotes is refused for window.width although the
        // bare number is taken as 200.
        if (v.is_string()) {
            assign(it.key(), v.get<std::string>(), where);
        } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
                   v.get<double>() == std::floor(v.get<double>()) && std::fabs(v.get<double>()) < 1e15) {
            // A JSON number such as 2e2 or 200.0 is its value, written as
            // the whole number it is: 200.
            assign(it.key(), std::to_string(static_cast<long long>(v.get<double>())), where);
        } else if (v.is_number() || v.is_boolean()) {
            assign(it.key(), v.dump(), where);
        } else {
            logWarning(path + ": setting \"" + it.key() + "\" must be a string, number or boolean; ignored");
        }
    }
    return true;
}

bool Settings::set(const std::string& assignment) {
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". "a=" sets an empty text;
    // "=b" has no key and is refused.
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    return assign(assignment.substr(0, eq), assignment.substr(eq + 1), "--set: ");
}

void Settings::set(const std::string& key, const std::string& value) { assign(key, value, ""); }

// Raises the revision too, so readers holding parsed values read them again.
void Settings::reset() {
    values() = defaults();
    ++revisionCounter();
}

unsigned Settings::revision() { return revisionCounter(); }

std::string Settings::get(const std::string& key) {
    auto it = values().find(key);
    return it == values().end() ? std::string() : it->second;
}

// Text that does not start with a number gives 0.
float Settings::getFloat(const std::string& key) { return std::strtof(get(key).c_str(), nullptr); }
int Settings::getInt(const std::string& key) {
    long long v = 0;
    // Only an unchecked key's value can fail here or lie beyond an int.
    if (!parseWhole(get(key), v) || v < INT_MIN || v > INT_MAX) return 0;
    return static_cast<int>(v);
}
// Accepts the same true words as check, case included; other text, an unknown key's empty result
// among it, reads as false.
bool Settings::getBool(const std::string& key) {
    std::string v = get(key);
    return v == "true" || v == "1" || v == "yes";
}

}  // namespace th

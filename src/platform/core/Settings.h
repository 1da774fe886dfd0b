// Settings of the installation: read from settings.json in the config
// folder (a flat JSON object of string, number or boolean values) and
// overridden by --set key=value. A missing file means defaults; a broken one
// is reported and ignored. An unknown key is kept with a warning; a value a
// known key cannot take (not a number, NaN, infinite, out of its range) is
// refused with a warning and the key keeps its value. A whole number (the
// window's sides) is decimal digits only: "0x100", "1e3" and "4.096e3" are
// refused, the JSON number 2e2 in the file is 200.
//
// Known keys and defaults:
//   service.baseUrl     "https://service.tarnhold.example/service"  game-service base address
//   fullGame.url        "https://tarnhold.example"                  full-game site address
//   service.cookie      ""                                          cookie sent with game-service requests
//                                                                   ("" = the one the protocol names)
//   window.width        540        window.height  960    (16 to 4096 pixels each)
//   window.fullscreen   false
//   sound.volume        1.0        0 to 1
//   capture.dir         ""         folder for relative screen-capture paths ("" = working folder)
//   net.dnsServers      ""         name servers "address[:port],..." for the HTTP client ("" = the system's)
//   scenes.buildList    "scenes/build.json"  data file listing the scenes in build order
#pragma once

#include <map>
#include <string>

namespace th {

/// The window's size in pixels when nothing else is asked for (portrait):
/// the defaults of window.width and window.height and of the engine's screen.
inline constexpr int kDefaultWindowWidth = 540;
inline constexpr int kDefaultWindowHeight = 960;

class Settings {
public:
    /// Reads `file` (default: configPath()/settings.json). Returns false when
    /// the file exists but is broken (defaults stay, a message is logged).
    static bool load(const std::string& file = {});
    /// Overrides from the command line ("key=value"); false when malformed
    /// or when the value is refused.
    static bool set(const std::string& assignment);
    static void set(const std::string& key, const std::string& value);
    /// Why `value` cannot be the value of `key`; "" when it can (any value of an unknown key can).
    static std::string check(const std::string& key, const std::string& value);
    static bool known(const std::string& key);
    static void reset();

    static std::string get(const std::string& key);
    static float getFloat(const std::string& key);
    /// A whole-number value, read as the check reads it (0 when it is not one).
    static int getInt(const std::string& key);
    static bool getBool(const std::string& key);

    static const std::map<std::string, std::string>& defaults();
    /// Changes with every change of a value, so a reader can keep a parsed
    /// value until the settings change.
    static unsigned revision();

private:
    static bool assign(const std::string& key, const std::string& value, const std::string& where);
    static std::string knownKeys();
};

}  // namespace th

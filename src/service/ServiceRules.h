// The rules the game service owns: how request fields are read, which user
// names are acceptable, and which posted games are plausible enough to store.
// Pure functions, shared by every storage engine and every service instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace th::service {

/// Name/value pairs of a form body or a query string, in order, decoded.
using FormFields = std::vector<std::pair<std::string, std::string>>;

/// Decodes application/x-www-form-urlencoded text ('+' is a space, %XX a
/// byte). nullopt, with the reason in `error`, for a bad escape, a pair
/// without '=', an empty name, a repeated name, a control character or text
/// that is not UTF-8 after decoding.
std::optional<FormFields> parseForm(std::string_view text, std::string* error);

/// The value of field `name`, or nullptr.
const std::string* findField(const FormFields& fields, std::string_view name);

/// The identifier every request names its game by.
inline constexpr std::string_view kGameSid = "tarnhold";
/// The only mode a posted game may have.
inline constexpr std::string_view kGameMode = "corvane";

/// A device identifier: 8 to 64 characters of letters, digits, '-' and '_'.
bool isDeviceUid(std::string_view text);
/// A platform text: 1 to 32 ASCII letters and digits ("Linux", "Android").
bool isPlatform(std::string_view text);
/// The levels games can be posted for and boards read of: the build indices
/// of the numbered levels (2 to 6), open waters (7) and the defence map (8).
bool isKnownLevel(int level);

inline constexpr std::size_t kUsernameMinLength = 3;
inline constexpr std::size_t kUsernameMaxLength = 16;

/// A user name made fit to store: `name` as shown, `key` the form two names
/// are compared in (ASCII lower case), so that "Ahab" and "ahab" clash.
struct Username {
    std::string name;
    std::string key;
};

/// Trims `raw`, folds runs of spaces into one and checks length (3 to 16)
/// and alphabet (ASCII letters, digits, space, '-', '_', '.', with at least
/// one letter or digit). nullopt with a message for the player otherwise.
std::optional<Username> normaliseUsername(std::string_view raw, std::string* error);

/// One finished game as posted by the game.
struct GamePost {
    std::string deviceUid;
    Username username;
    std::string platform;
    int level = 0;
    std::int64_t score = 0, wave = 0, seconds = 0, taps = 0, hits = 0, bonus = 0, finalScore = 0;
};

inline constexpr std::int64_t kMaxGameSeconds = 24 * 3600;  // longer than any real game
inline constexpr std::int64_t kMaxTapsPerSecond = 20;       // far past the fastest cannon
inline constexpr std::int64_t kMaxWave = 100000;

/// Reads and checks the fields of a posted game: game and mode known,
/// numbers whole, non-negative and in range, hits <= taps, final score =
/// score + bonus, seconds and taps plausible. nullopt with a message otherwise.
std::optional<GamePost> readGamePost(const FormFields& fields, std::string* error);

/// Reads a whole non-negative decimal number of at most 10 digits that fits
/// in 32 bits; nullopt for anything else ("", "-1", "1e3", " 7", "0x10").
std::optional<std::int64_t> readCount(std::string_view text);

}  // namespace th::service

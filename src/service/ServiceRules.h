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

/// A game identifier, made by the client once per finished game: 16 to 64
/// characters of letters, digits, '-' and '_'.
bool isGameId(std::string_view text);

/// Where a game stands with the replay that checks it.
enum class VerifyState : int {
    Unrecorded = 0,  // posted without a record (older builds): shown unless the board shows only verified games
    Pending = 1,     // its record waits in the queue; not shown until a verifier reproduced it
    Verified = 2,    // a verifier replayed its record and got the posted numbers
    Refused = 3,     // its record did not reproduce the game (or could not be read); never shown
};

/// One finished game as posted by the game.
struct GamePost {
    std::string deviceUid;
    Username username;   // the name the post carried, when it is a valid one; kept, never shown
    std::string gameId;  // "" for a client that sends none
    std::string platform;
    int level = 0;
    std::int64_t score = 0, wave = 0, seconds = 0, taps = 0, hits = 0, bonus = 0, finalScore = 0;
    VerifyState state = VerifyState::Unrecorded;
    std::string record;                     // Pending: the posted record field (base64 of gzip)
    std::string recordVersion, recordData;  // Pending: the build and data the record needs
    std::string refusal;                    // Refused: why
};

inline constexpr std::int64_t kMaxGameSeconds = 24 * 3600;  // longer than any real game
inline constexpr std::int64_t kMaxTapsPerSecond = 20;       // far past the fastest cannon
inline constexpr std::int64_t kMaxWave = 100000;

/// What a level's game can earn, from the game's rules and the level's data
/// (tests/service/ServiceRules_test.cpp holds the table against the scenes).
enum class LevelKind {
    Numbered,    // waves to beat within a time budget; a win earns the time bonus
    OpenWaters,  // waves until a pirate lands; the bonus follows the average wave length
    Defence,     // towers shoot; never a bonus
};
struct LevelRules {
    int level;  // build index, as posted
    LevelKind kind;
    int maxLevelTime;  // Numbered: the time budget of the bonus, seconds
    int cheatPoints;   // what the win code adds to the score (the level's passing score; 0 = none)
    int towerSites;    // towers that can stand at once
};
/// The rules of a known level; nullptr for any other.
const LevelRules* levelRules(int level);

inline constexpr std::int64_t kPointsPerHit = 25;         // a plain cannon's shot (2.5 a hitpoint of its 10)
inline constexpr std::int64_t kMaxPointsPerHit = 125;     // a fast cannon's shot: 2.5 a hitpoint of its 50
inline constexpr std::int64_t kMaxSinkBonus = 100;        // a sink earns 25 x (distance to the target / from
                                                          // spawn to target): 4 times as far as it came, at most
inline constexpr std::int64_t kMaxCratePoints = 15;       // an explosive crate; a crate takes one hit
inline constexpr double kFastestReloadSeconds = 0.15;     // the machine gun, the fastest tower gun
inline constexpr std::int64_t kMaxFirstWave = 11;         // pirates in a level's first wave (spawnPerWave 10 + 1)
inline constexpr std::int64_t kMaxPirateHitpoints = 150;  // the toughest wave-level pirate (a blast sinks it whole)

/// The most points a game of `g.level`, `g.hits`, `g.seconds` and `g.wave`
/// can score: every hit (and every tower shot) a fast cannon's sinking hit,
/// every pirate its waves can have sent sunk whole by a blast, plus the win
/// code's points.
std::int64_t maxScore(const GamePost& g);
/// Whether `g.bonus` is one its level gives: 0 (a lost game, the defence
/// map) or the win bonus for `g.seconds` (and `g.wave` on open waters),
/// within the cut of the fractions.
bool bonusPossible(const GamePost& g);

/// Reads and checks the fields of a posted game: game and mode known,
/// numbers whole and in range (bonus and final score may be negative),
/// hits <= taps, the final score within 1 of score + bonus (each is cut to
/// a whole number on its own), seconds and taps plausible, bonus and score
/// within what the level can give. The posted user name is not checked.
/// nullopt with a message otherwise.
std::optional<GamePost> readGamePost(const FormFields& fields, std::string* error);

/// Reads a whole non-negative decimal number of at most 10 digits that fits
/// in 32 bits; nullopt for anything else ("", "-1", "1e3", " 7", "0x10").
std::optional<std::int64_t> readCount(std::string_view text);
/// Reads a whole decimal number, with a '-' for a negative one, that fits in
/// 32 bits; nullopt for anything else ("", "+1", "-", "1.0", "--1").
std::optional<std::int64_t> readInteger(std::string_view text);

}  // namespace th::service

#include "service/ServiceRules.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace th::service {
namespace {

// The -1 for a character that is no hex digit is what decodeComponent tests for.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works on bytes and may produce any of them, zero included, so its callers must check the result
// as text afterwards.
std::optional<std::string> decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the '%': "%4" is refused, while "%41" gives 4 * 16 + 1 =
            // 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

/// Well-formed UTF-8 without control characters (C0, DEL, C1).
bool isCleanUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. Stray continuation bytes and 0xc0 or
        // 0xc1 give 0; bytes above 0xf4 fall into the 3 case and are refused on the next line,
        // together with sequences cut short by the end of the text.
        std::size_t len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        if (len == 0 || (len == 3 && c > 0xef) || i + len > s.size()) return false;
        // The shift leaves only the payload bits of the lead byte: 0x1f for two bytes, 0x0f for
        // three, 0x07 for four. For c3 a9 this gives 3, and the loop makes it (3 << 6) | 0x29 =
        // 0xe9.
        std::uint32_t cp = c & (0xff >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // The smallest code point that needs each length, indexed by length. It catches overlong
        // forms: e0 80 af decodes to 0x2f, below 0x800.
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0))
            return false;
        i += len;
    }
    return true;
}

// The cast matters: isalnum is undefined for negative values, which bytes from 0x80 up become
// where char is signed.
bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

/// The field `name`, present; sets `error` to a message naming it otherwise.
const std::string* required(const FormFields& fields, std::string_view name, std::string* error) {
    const std::string* v = findField(fields, name);
    if (!v && error) *error = "Missing field \"" + std::string(name) + "\".";
    return v;
}

}  // namespace

std::optional<FormFields> parseForm(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<FormFields> {
        if (error) *error = why;
        return std::nullopt;
    };
    FormFields fields;
    // Empty text means no fields. Without this line the loop would see one empty pair and refuse
    // it.
    if (text.empty()) return fields;
    std::size_t start = 0;
    // With <=, a trailing '&' still yields an empty last pair, so "a=1&" is refused. After the
    // last pair start is size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(start, end - start);
        // Only the first '=' separates, so "a=b=c" has the value "b=c".
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return fail("Malformed form: a field without '='.");
        // Decoding comes after splitting, so an escaped %26 or %3D stays part of the data instead
        // of acting as a separator.
        auto name = decodeComponent(pair.substr(0, eq));
        auto value = decodeComponent(pair.substr(eq + 1));
        if (!name || !value) return fail("Malformed form: a bad %-escape.");
        if (name->empty()) return fail("Malformed form: a field without a name.");
        if (!isCleanUtf8(*name) || !isCleanUtf8(*value))
            return fail("Malformed form: control characters or bad UTF-8.");
        // Names are compared in decoded form, so "a" and "%61" count as the same field.
        if (findField(fields, *name)) return fail("Malformed form: the field \"" + *name + "\" is given twice.");
        fields.emplace_back(std::move(*name), std::move(*value));
        start = end + 1;
    }
    return fields;
}

// The pointer leads into `fields` and is good only while that list lives unchanged.
const std::string* findField(const FormFields& fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n == name) return &v;
    }
    return nullptr;
}

bool isDeviceUid(std::string_view text) {
    if (text.size() < 8 || text.size() > 64) return false;
    for (char c : text) {
        if (!isAsciiAlnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

bool isPlatform(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        if (!isAsciiAlnum(c)) return false;
    }
    return true;
}

bool isKnownLevel(int level) { return level >= 2 && level <= 8; }

std::optional<Username> normaliseUsername(std::string_view raw, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Username> {
        if (error) *error = why;
        return std::nullopt;
    };
    Username u;
    // A space is only remembered, and written once a further character follows. That drops leading
    // and trailing spaces and folds runs: "  Old   Salt " becomes "Old Salt", with the key "old
    // salt".
    bool pendingSpace = false, hasAlnum = false;
    for (char c : raw) {
        if (c == ' ') {
            pendingSpace = !u.name.empty();
            continue;
        }
        if (!isAsciiAlnum(c) && c != '-' && c != '_' && c != '.') {
            return fail("A user name may hold only letters A-Z, digits, spaces, '-', '_' and '.'.");
        }
        if (pendingSpace) u.name += ' ';
        pendingSpace = false;
        u.name += c;
        hasAlnum = hasAlnum || isAsciiAlnum(c);
        // Stops as soon as the name is too long, so the rest of a huge input is neither copied nor
        // examined; the length check below then refuses it.
        if (u.name.size() > kUsernameMaxLength) break;
    }
    if (u.name.size() < kUsernameMinLength || u.name.size() > kUsernameMaxLength) {
        return fail("A user name must be " + std::to_string(kUsernameMinLength) + " to " +
                    std::to_string(kUsernameMaxLength) + " characters long.");
    }
    // Refuses names made of punctuation alone, such as "-_-".
    if (!hasAlnum) return fail("A user name needs at least one letter or digit.");
    u.key = u.name;
    for (char& c : u.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return u;
}

std::optional<std::int64_t> readCount(std::string_view text) {
    // Ten digits are enough for 2147483647, and even 9999999999 fits in 64 bits, so the sum below
    // cannot overflow. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> readInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!negative) return readCount(text);
    text.remove_prefix(1);
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (-v < std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    return -v;
}

bool isGameId(std::string_view text) {
    if (text.size() < 16 || text.size() > 64) return false;
    for (char c : text) {
        if (!isAsciiAlnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

const LevelRules* levelRules(int level) {
    // The build indices of the levels, their kind, the time budget of the
    // numbered levels, the passing score the win code adds (numbered levels
    // and open waters) and the defence map's tower sites.
    static constexpr LevelRules kLevels[] = {
        {2, LevelKind::Numbered, 67, 1600, 0},  {3, LevelKind::Numbered, 121, 1700, 0},
        {4, LevelKind::Numbered, 171, 2300, 0}, {5, LevelKind::Numbered, 212, 3000, 0},
        {6, LevelKind::Numbered, 287, 3500, 0}, {7, LevelKind::OpenWaters, 0, 3500, 0},
        {8, LevelKind::Defence, 300, 0, 6},
    };
    for (const LevelRules& r : kLevels) {
        if (r.level == level) return &r;
    }
    return nullptr;
}

std::int64_t maxScore(const GamePost& g) {
    const LevelRules* rules = levelRules(g.level);
    if (!rules) return 0;
    // A tower fires at most once per reload of its gun; the game's time runs
    // for less than seconds + 1, and each tower may fire once at its start.
    const auto reloads = static_cast<std::int64_t>(static_cast<double>(g.seconds + 1) / kFastestReloadSeconds) + 1;
    const std::int64_t towerShots = rules->towerSites * reloads;
    // Crates score less than a pirate's hit, so every hit counts as the
    // best a hit can be: a fast cannon's and a sink bonus.
    static_assert(kMaxCratePoints < kPointsPerHit);
    const std::int64_t shots = (kMaxPointsPerHit + kMaxSinkBonus) * (g.hits + towerShots);
    // A blast scores 2.5 a hitpoint of every pirate it sinks, without a
    // hit of its own; at most every pirate the game's waves sent (wave k
    // from 1 holds at most kMaxFirstWave + k - 1).
    const std::int64_t w = std::clamp<std::int64_t>(g.wave, 0, kMaxWave);
    const std::int64_t pirates = w * kMaxFirstWave + w * (w - 1) / 2;
    const std::int64_t blasts = pirates * (kMaxPirateHitpoints * 5 / 2 + kMaxSinkBonus);
    return shots + blasts + rules->cheatPoints;
}

bool bonusPossible(const GamePost& g) {
    const LevelRules* rules = levelRules(g.level);
    if (!rules) return false;
    if (g.bonus == 0) return true;     // a lost game, or an end that gave none
    const std::int64_t s = g.seconds;  // the game lasted from s to s + 1 seconds
    switch (rules->kind) {
        case LevelKind::Numbered: {
            // 10 x (budget - time + 30): from 10 x (budget + 30 - s) down to
            // 10 below it; one more each way for the cut of the fractions.
            const std::int64_t most = 10 * (rules->maxLevelTime + 30 - s);
            return g.bonus >= most - 11 && g.bonus <= most + 1;
        }
        case LevelKind::OpenWaters: {
            // 10 x (time / waves + 30); the posted wave counts the waves.
            if (g.wave < 1) return false;
            const std::int64_t least = 300 + 10 * s / g.wave, most = 300 + (10 * (s + 1) + g.wave - 1) / g.wave;
            return g.bonus >= least - 1 && g.bonus <= most + 1;
        }
        case LevelKind::Defence: return false;
    }
    return false;
}

std::optional<GamePost> readGamePost(const FormFields& fields, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GamePost> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::string* sid = required(fields, "game_sid", error);
    const std::string* mode = sid ? required(fields, "mode", error) : nullptr;
    const std::string* device = mode ? required(fields, "device_uid", error) : nullptr;
    const std::string* platform = device ? required(fields, "platform", error) : nullptr;
    if (!platform) return std::nullopt;
    if (*sid != kGameSid) return fail("Unknown game.");
    if (*mode != kGameMode) return fail("Unknown game mode.");
    if (!isDeviceUid(*device)) return fail("Malformed device identifier.");
    if (!isPlatform(*platform)) return fail("Malformed platform.");

    GamePost g;
    g.deviceUid = *device;
    g.platform = *platform;
    // The game is the device's: the board shows the device's registered
    // name, so the name a post carries is only kept, and only when valid.
    if (const std::string* name = findField(fields, "username")) {
        if (auto username = normaliseUsername(*name, nullptr)) g.username = std::move(*username);
    }
    if (const std::string* id = findField(fields, "game_id")) {
        if (!isGameId(*id)) return fail("Malformed game identifier: 16 to 64 letters, digits, '-' or '_'.");
        g.gameId = *id;
    }

    struct Number {
        const char* field;
        std::int64_t* into;
        bool signedValue;
    } numbers[] = {{"level", nullptr, false}, {"score", &g.score, false},
                   {"wave", &g.wave, false},  {"seconds", &g.seconds, false},
                   {"taps", &g.taps, false},  {"hits", &g.hits, false},
                   {"bonus", &g.bonus, true}, {"final_score", &g.finalScore, true}};
    std::int64_t level = 0;
    numbers[0].into = &level;
    for (const Number& n : numbers) {
        const std::string* v = required(fields, n.field, error);
        if (!v) return std::nullopt;
        auto read = n.signedValue ? readInteger(*v) : readCount(*v);
        if (!read) {
            return fail("The field \"" + std::string(n.field) +
                        (n.signedValue ? "\" must be a whole number from -2147483648 to 2147483647."
                                       : "\" must be a whole number from 0 to 2147483647."));
        }
        *n.into = *read;
    }
    g.level = static_cast<int>(level);
    if (!isKnownLevel(g.level)) return fail("Unknown level.");
    if (g.hits > g.taps) return fail("More hits than taps.");
    if (g.seconds > kMaxGameSeconds) return fail("Implausible game length.");
    if (g.taps > kMaxTapsPerSecond * (g.seconds + 1)) return fail("Implausibly many taps for the game's length.");
    if (g.wave > kMaxWave) return fail("Implausible wave.");
    // Score, bonus and final score are each cut to a whole number, so the
    // final score may be one off their sum.
    if (g.finalScore < g.score + g.bonus - 1 || g.finalScore > g.score + g.bonus + 1)
        return fail("The final score is not score plus bonus.");
    if (!bonusPossible(g)) return fail("The bonus is not one this level gives for the game's length and waves.");
    if (g.score > maxScore(g)) return fail("The score is more than the game's hits and length can make.");
    return g;
}

}  // namespace th::service

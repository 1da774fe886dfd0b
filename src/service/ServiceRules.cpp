/*
 * Turns form text into checked values. parseForm splits and decodes the text into fields, and
 * readGamePost looks those up by name, passes them to the smaller checks and then compares the
 * numbers with each other. The functions share no state. Apart from readCount, those that return
 * an optional write the reason for a failure to `error` when the caller gave one. Pointers to
 * field values lead into the caller's own list.
 */
#include "service/ServiceRules.h"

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

std::optional<GamePost> readGamePost(const FormFields& fields, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GamePost> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    // Each lookup runs only if the one before succeeded, so `error` keeps the first missing field,
    // and a non-null `name` proves that all five are present.
    const std::string* sid = required(fields, "game_sid", error);
    const std::string* mode = sid ? required(fields, "mode", error) : nullptr;
    const std::string* device = mode ? required(fields, "device_uid", error) : nullptr;
    const std::string* platform = device ? required(fields, "platform", error) : nullptr;
    const std::string* name = platform ? required(fields, "username", error) : nullptr;
    if (!name) return std::nullopt;
    if (*sid != kGameSid) return fail("Unknown game.");
    if (*mode != kGameMode) return fail("Unknown game mode.");
    if (!isDeviceUid(*device)) return fail("Malformed device identifier.");
    if (!isPlatform(*platform)) return fail("Malformed platform.");

    GamePost g;
    g.deviceUid = *device;
    g.platform = *platform;
    auto username = normaliseUsername(*name, &why);
    if (!username) return fail(why);
    g.username = std::move(*username);

    // Pairs each numeric field with the place its value goes. The order of the rows decides which
    // bad field is reported first.
    struct Number {
        const char* field;
        std::int64_t* into;
    } numbers[] = {{"level", nullptr}, {"score", &g.score}, {"wave", &g.wave},   {"seconds", &g.seconds},
                   {"taps", &g.taps},  {"hits", &g.hits},   {"bonus", &g.bonus}, {"final_score", &g.finalScore}};
    std::int64_t level = 0;
    // The level takes a detour through a 64-bit local because GamePost keeps it as an int. Its row
    // must stay first in the table, or this line fills in the wrong pointer.
    numbers[0].into = &level;
    for (const Number& n : numbers) {
        const std::string* v = required(fields, n.field, error);
        if (!v) return std::nullopt;
        auto read = readCount(*v);
        if (!read)
            return fail("The field \"" + std::string(n.field) + "\" must be a whole number from 0 to 2147483647.");
        *n.into = *read;
    }
    // The cast is exact, as readCount returns nothing above the 32-bit maximum.
    g.level = static_cast<int>(level);
    if (!isKnownLevel(g.level)) return fail("Unknown level.");
    if (g.hits > g.taps) return fail("More hits than taps.");
    // The sum is taken in 64 bits, so two values of up to 2147483647 cannot overflow it.
    if (g.finalScore != g.score + g.bonus) return fail("The final score is not score plus bonus.");
    if (g.seconds > kMaxGameSeconds) return fail("Implausible game length.");
    // The extra second gives very short games some room: 0 seconds allow 20 taps, 60 seconds allow
    // 20 * 61 = 1220.
    if (g.taps > kMaxTapsPerSecond * (g.seconds + 1)) return fail("Implausibly many taps for the game's length.");
    if (g.wave > kMaxWave) return fail("Implausible wave.");
    return g;
}

}  // namespace th::service

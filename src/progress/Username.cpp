/*
 * Turns a typed name into the form that is stored, or refuses it with one message for the player.
 * The text is read once, with spaces folded and characters checked on the way; length, content and
 * the reserved default name are then judged on the folded result, not on what was typed.
 */
#include "progress/Username.h"

#include <cctype>

namespace username {

namespace {

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string> normalise(std::string_view typed, std::string* why) {
    auto fail = [&](std::string message) -> std::optional<std::string> {
        if (why) *why = std::move(message);
        return std::nullopt;
    };
    std::string name;
    bool pendingSpace = false, hasAlnum = false;
    for (char c : typed) {
        if (c == ' ') {
            // A space is only remembered here and written before the next kept character, so
            // leading and trailing ones vanish: "  Ann   Lee " becomes "Ann Lee".
            pendingSpace = !name.empty();
            continue;
        }
        if (!isAsciiAlnum(c) && c != '-' && c != '_' && c != '.') {
            return fail("A user name may hold only letters A-Z, digits, spaces, '-', '_' and '.'.");
        }
        if (pendingSpace) name += ' ';
        pendingSpace = false;
        name += c;
        hasAlnum = hasAlnum || isAsciiAlnum(c);
        if (name.size() > kMaxLength) break;  // too long already; the rest need not be read
    }
    if (name.size() < kMinLength || name.size() > kMaxLength) {
        return fail("A user name must be " + std::to_string(kMinLength) + " to " + std::to_string(kMaxLength) +
                    " characters long.");
    }
    if (!hasAlnum) return fail("A user name needs at least one letter or digit.");
    // Compared after folding and without case, so " PELLAM " is refused as well.
    if (sameName(name, kDefaultName)) {
        return fail(std::string("\"") + kDefaultName + "\" is the name of every new player: choose your own.");
    }
    return name;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7f
        // can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace username

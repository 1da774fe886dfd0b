/*
 * Turns the player's profile into a JSON file and back. Load starts from an empty profile and
 * fills in just the entries that pass its checks, so one bad entry does not cost the others; Save
 * writes the fields under the names Load looks for. Both take the path from profilePath, and
 * validName filters the avatar entries on the way in.
 */
#include "progress/PlayerProfile.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/save/SaveFile.h"

namespace {

std::string profilePath() { return th::persistentDataPath() + "/" + PlayerProfile::fileName; }

constexpr std::size_t kMaxProfileBytes = 64 * 1024;

}  // namespace

// The ranges are spelled out so that the result does not depend on the locale and bytes outside
// ASCII fail. '/' and '.' fail too: "hat_2" passes, "../hat" does not.
bool PlayerProfile::validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

PlayerProfile PlayerProfile::Load() {
    PlayerProfile profile;
    const std::string path = profilePath();
    std::error_code ec;
    // The overload with ec does not throw; a path that cannot be examined counts as absent.
    if (!std::filesystem::exists(path, ec)) return profile;

    std::vector<std::uint8_t> bytes;
    std::string error;
    nlohmann::json tree;
    if (th::readWholeFile(path, bytes, error, kMaxProfileBytes)) {
        // With exceptions off, a syntax error gives a discarded value, so broken JSON and a JSON
        // list both end in the error branch below.
        tree = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (tree.is_discarded() || !tree.is_object()) error = "not a JSON object";
    }
    if (!error.empty()) {
        std::string moveError;
        const std::string aside = th::moveAside(path, moveError);
        th::logWarning(
            path + ": " + error + "; the profile starts empty" +
            (aside.empty() ? " (could not keep the file aside: " + moveError + ")" : ", the file is kept as " + aside));
        return profile;
    }

    if (const auto it = tree.find("username"); it != tree.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        if (name.size() <= maxUsernameBytes) profile.username = name;
    }
    if (const auto it = tree.find("pendingUsername"); it != tree.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        if (name.size() <= maxUsernameBytes) profile.pendingUsername = name;
    }
    // Must follow the two reads above, since it moves what they stored. With username "Rook", no
    // pendingUsername and the flag true, "Rook" becomes the pending name and username becomes
    // empty; a pendingUsername already in the file wins.
    if (const auto it = tree.find("usernamePending"); it != tree.end() && it->is_boolean() && it->get<bool>()) {
        // Written by earlier builds: "username" had not been answered yet.
        if (profile.pendingUsername.empty()) profile.pendingUsername = profile.username;
        profile.username.clear();
    }
    if (const auto parts = tree.find("avatarParts"); parts != tree.end() && parts->is_object()) {
        for (auto it = parts->begin(); it != parts->end(); ++it) {
            const nlohmann::json& p = it.value();
            if (!validName(it.key()) || !p.is_object()) continue;
            const auto sheet = p.find("sheet");
            const auto sprite = p.find("sprite");
            if (sheet == p.end() || !sheet->is_string() || !validName(sheet->get<std::string>())) continue;
            if (sprite == p.end() || !sprite->is_number_integer()) continue;
            // A number too large for int64 turns negative here and the range test drops it.
            const auto n = sprite->get<std::int64_t>();
            if (n < 0 || n > 100000) continue;
            profile.avatarParts[it.key()] = AvatarPartChoice{sheet->get<std::string>(), static_cast<int>(n)};
        }
    }
    return profile;
}

bool PlayerProfile::Save() const {
    nlohmann::json tree = {{"username", username}, {"pendingUsername", pendingUsername}};
    // Made an object at the start so that an empty map is stored as {} and not as null.
    nlohmann::json parts = nlohmann::json::object();
    for (const auto& [name, choice] : avatarParts)
        parts[name] = {{"sheet", choice.sheetName}, {"sprite", choice.spriteNum}};
    tree["avatarParts"] = std::move(parts);
    // Text that is not UTF-8 (typed by a broken keyboard layer) must not
    // stop the save: such bytes are replaced.
    const std::string text = tree.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string path = profilePath();
    std::string error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!th::writeFileAtomic(path, std::span<const std::uint8_t>(data, text.size()), error)) {
        th::logWarning(path + ": the profile was not saved: " + error);
        return false;
    }
    return true;
}

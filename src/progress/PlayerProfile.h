// PlayerProfile: what the device remembers of the player beyond the four
// save records: the user name the game service last accepted for this
// device, a name chosen while the service could not be reached (sent when
// it answers again), and the avatar's part choices. It lives in
// "Profile.json" in the persistent data folder, beside the save files, and
// is replaced atomically on every save.
//
// A missing file is an empty profile. A file that cannot be read is kept
// aside as "Profile.json.damaged-<n>" (one line logged) and the profile
// starts empty; entries of the wrong shape are skipped one by one.
#pragma once

#include <map>
#include <string>

struct AvatarPartChoice {
    std::string sheetName = "default";  // sheet of the part type's sprites
    int spriteNum = 0;                  // sprite within that sheet
    bool operator==(const AvatarPartChoice&) const = default;
};

class PlayerProfile {
public:
    static constexpr const char* fileName = "Profile.json";
    static constexpr std::size_t maxUsernameBytes = 64;

    std::string username;         // the name the service last accepted for this device; empty: none yet
    std::string pendingUsername;  // chosen but not yet answered by the service: sent when it answers; empty: none
    std::map<std::string, AvatarPartChoice> avatarParts;  // by part type name ("Hat", "Beard", ...)

    /// The name the device goes by: the pending one, else the accepted one,
    /// else "" (the session's default name then).
    const std::string& nameInUse() const { return pendingUsername.empty() ? username : pendingUsername; }

    /// The profile in the persistent data folder (empty when there is none).
    /// Files of earlier builds, whose "username" with "usernamePending"
    /// true was a name not yet answered, load with it as the pending name.
    static PlayerProfile Load();
    /// Writes the profile to the persistent data folder atomically; false
    /// (one line logged, the old file untouched) when it cannot.
    bool Save() const;

    /// A part or sheet name that may be stored: 1 to 64 letters, digits,
    /// '_' or '-' (it becomes part of a resource path).
    static bool validName(const std::string& name);
};

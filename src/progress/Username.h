// The rules a user name must meet before the game service takes it, checked
// on the device so that the player hears of a name the service would refuse
// before it is sent. They match the service's own rules (docs/service.md):
// spaces trimmed and runs of spaces folded, then 3 to 16 characters of ASCII
// letters, digits, space, '-', '_' and '.', at least one letter or digit,
// and not the name every device has before its player chooses one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace username {

/// The name a device goes by until its player registers one; the service
/// never registers it.
inline constexpr const char* kDefaultName = "Pellam";
inline constexpr std::size_t kMinLength = 3;
inline constexpr std::size_t kMaxLength = 16;

/// `typed` as the service would store it (trimmed, spaces folded), or
/// nullopt with a message for the player in `why`.
std::optional<std::string> normalise(std::string_view typed, std::string* why);

/// The same name for the service: equal without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

}  // namespace username

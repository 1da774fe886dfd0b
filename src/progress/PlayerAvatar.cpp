/*
 * Keeps two arrays indexed by part type, the choices and the drawers, in step with the picture on
 * screen and the player's profile. Init fills both and must come first, since drawers are looked
 * up nowhere else. A step or a choice then loads the sheet, changes partSettings, lets show put
 * the sprite on the drawer and ends in keepChoices, which saves the profile. Tinting runs apart
 * from this: a setter stores the raw scale value, blends a colour and hands it to the listed
 * drawers, and saves nothing.
 */
#include "progress/PlayerAvatar.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/draw/Sprite.h"
#include "progress/PlayerProfile.h"
#include "progress/SaveData.h"

// These strings are the names by which data and PlayerAvatarButton reach the members, so renaming
// one here breaks whatever still uses the old name. The part choices are not registered; they come
// from the profile.
TH_COMPONENT(PlayerAvatar) {
    type.field("coins", &PlayerAvatar::coins)
        .field("skinColorValue", &PlayerAvatar::skinColorValue)
        .field("hairColorValue", &PlayerAvatar::hairColorValue)
        // Lock flags and prices of option groups that older scenes carry:
        // every option can be chosen, so nothing reads them.
        .ignores("optionHairLocked", "optionFaceLocked", "optionHatLocked", "optionOutfitLocked",
                 "optionHairUnlockCost", "optionFaceUnlockCost", "optionHatUnlockCost", "optionOutfitUnlockCost")
        .field("skinLightColor", &PlayerAvatar::skinLightColor)
        .field("skinDarkColor", &PlayerAvatar::skinDarkColor)
        .field("skinColor", &PlayerAvatar::skinColor)
        .field("hairLightColor", &PlayerAvatar::hairLightColor)
        .field("hairMiddleColor", &PlayerAvatar::hairMiddleColor)
        .field("hairDarkColor", &PlayerAvatar::hairDarkColor)
        .field("hairColor", &PlayerAvatar::hairColor)
        .method("Init", &PlayerAvatar::Init)
        .method("CreateFromSettings", &PlayerAvatar::CreateFromSettings)
        .method("next", &PlayerAvatar::next)
        .method("prev", &PlayerAvatar::prev)
        .method("nextHead", &PlayerAvatar::nextHead)
        .method("nextHat", &PlayerAvatar::nextHat)
        .method("nextHair", &PlayerAvatar::nextHair)
        .method("nextEars", &PlayerAvatar::nextEars)
        .method("nextEyes", &PlayerAvatar::nextEyes)
        .method("nextNose", &PlayerAvatar::nextNose)
        .method("nextMouth", &PlayerAvatar::nextMouth)
        .method("nextBeard", &PlayerAvatar::nextBeard)
        .method("nextBody", &PlayerAvatar::nextBody)
        .method("nextTop", &PlayerAvatar::nextTop)
        .method("nextPants", &PlayerAvatar::nextPants)
        .method("nextShoes", &PlayerAvatar::nextShoes)
        .method("prevHead", &PlayerAvatar::prevHead)
        .method("prevHat", &PlayerAvatar::prevHat)
        .method("prevHair", &PlayerAvatar::prevHair)
        .method("prevEars", &PlayerAvatar::prevEars)
        .method("prevEyes", &PlayerAvatar::prevEyes)
        .method("prevNose", &PlayerAvatar::prevNose)
        .method("prevMouth", &PlayerAvatar::prevMouth)
        .method("prevBeard", &PlayerAvatar::prevBeard)
        .method("prevBody", &PlayerAvatar::prevBody)
        .method("prevTop", &PlayerAvatar::prevTop)
        .method("prevPants", &PlayerAvatar::prevPants)
        .method("prevShoes", &PlayerAvatar::prevShoes)
        .method("SetSkinColorValue", &PlayerAvatar::SetSkinColorValue)
        .method("SetHairColorValue", &PlayerAvatar::SetHairColorValue);
}

// --- part types ---

std::string PlayerAvatar::partName(PartType part) {
    const auto& names = th::EnumNames<PartType>::names;
    // A negative value becomes a huge unsigned number here, so the single upper bound check
    // rejects it too. The result serves as sprite folder, child object name and profile key alike,
    // so changing a name affects all three.
    const auto i = static_cast<std::size_t>(part);
    return i < names.size() ? names[i] : "";
}

std::string PlayerAvatar::partPath(PartType part) {
    // The features and the hat hang under the head, the clothes under the body.
    switch (part) {
        case PartType::Head:
        case PartType::Body: return partName(part);
        case PartType::Top:
        case PartType::Pants:
        case PartType::Shoes: return "Body/" + partName(part);
        default: return "Head/" + partName(part);
    }
}

std::vector<const th::Sprite*> PlayerAvatar::loadSheet(PartType part, const std::string& sheetName) {
    return th::Resources::sprites("Avatar/" + partName(part) + "/" + sheetName);
}

// --- set-up ---

void PlayerAvatar::Init() {
    const SaveData::PlayerData data = SaveData::SaveLoadPlayerData::Load();
    coins = data.coins;
    skinColorValue = data.skinColorValue;
    hairColorValue = data.hairColorValue;

    const PlayerProfile profile = PlayerProfile::Load();
    for (std::size_t i = 0; i < kPartCount; ++i) {
        const auto p = static_cast<PartType>(i);
        // Back to sprite 0 of "default" before the profile is consulted, so a repeated Init does
        // not carry over an earlier choice. A kept index of 5 in a sheet that now has 4 sprites
        // fails the check below and leaves this default standing.
        partSettings[i] = PlayerAvatarPart{};
        if (const auto kept = profile.avatarParts.find(partName(p)); kept != profile.avatarParts.end()) {
            // Art may have changed since the choice was kept: only a sprite
            // that still exists is taken.
            const int n = kept->second.spriteNum;
            if (n >= 0 && n < static_cast<int>(loadSheet(p, kept->second.sheetName).size())) {
                partSettings[i] = PlayerAvatarPart{kept->second.sheetName, n};
            }
        }
        th::Transform* child = transform().find(partPath(p));
        th::SpriteRenderer* drawer = child ? child->gameObject().getComponent<th::SpriteRenderer>() : nullptr;
        if (!drawer) {
            // Broken figure data: the part stays invisible, the rest still works.
            th::logWarning("PlayerAvatar \"" + gameObject()->name + "\": no sprite drawer at \"" + partPath(p) +
                           "\"; that part is not shown");
        }
        // Stored even when null, which replaces a drawer found by an earlier Init; show and the
        // tint methods skip such a part.
        partSprites[i] = drawer;
    }
    // These three calls need the drawers found in the loop above. The setters also recompute
    // skinColor and hairColor, so tints loaded from scene data are replaced by ones derived from
    // the saved values.
    CreateFromSettings();
    SetSkinColorValue(skinColorValue);
    SetHairColorValue(hairColorValue);
}

void PlayerAvatar::CreateFromSettings() {
    for (std::size_t i = 0; i < kPartCount; ++i) {
        const auto p = static_cast<PartType>(i);
        show(p, loadSheet(p, partSettings[i].sheetName));
    }
}

// --- parts ---

th::SpriteRenderer* PlayerAvatar::partSprite(PartType p) const {
    const std::size_t i = index(p);
    return i < kPartCount ? partSprites[i].get() : nullptr;
}

// Both checks come before the first change, so a refusal leaves settings, picture and profile
// untouched. A sheet of 3 sprites accepts 0 to 2, an empty one nothing.
bool PlayerAvatar::choose(PartType part, const std::string& sheetName, int spriteNum) {
    const std::size_t i = index(part);
    if (i >= kPartCount) return false;
    const auto sheet = loadSheet(part, sheetName);
    if (spriteNum < 0 || spriteNum >= static_cast<int>(sheet.size())) return false;
    partSettings[i] = PlayerAvatarPart{sheetName, spriteNum};
    show(part, sheet);
    keepChoices();
    return true;
}

bool PlayerAvatar::chooseSprite(PartType part, const th::Sprite* sprite) {
    if (!sprite) return false;
    // Option sprites are named "Avatar/<part>/<sheet>/<frame>".
    const std::string folder = "Avatar/" + partName(part) + "/";
    const std::string& name = sprite->name;
    if (name.rfind(folder, 0) != 0) return false;
    // For "Avatar/Hair/default/3" the folder takes 12 characters and the next slash is at 19, so
    // the 7 characters between them give the sheet "default".
    const std::size_t slash = name.find('/', folder.size());
    if (slash == std::string::npos) return false;
    const std::string sheetName = name.substr(folder.size(), slash - folder.size());
    const auto sheet = loadSheet(part, sheetName);
    for (std::size_t n = 0; n < sheet.size(); ++n) {
        // The index is the sprite's position in the sheet, found by comparing pointers; the frame
        // part of the name is not read. This needs the store to return the same Sprite objects on
        // each load.
        if (sheet[n] == sprite) return choose(part, sheetName, static_cast<int>(n));
    }
    return false;
}

void PlayerAvatar::keepChoices() const {
    // Loaded afresh so that saving changes only the part choices and writes the rest of the
    // profile back as it was read. A part skipped below keeps its earlier entry.
    PlayerProfile profile = PlayerProfile::Load();
    for (std::size_t i = 0; i < kPartCount; ++i) {
        const PlayerAvatarPart& p = partSettings[i];
        if (p.spriteNum < 0) continue;  // an empty sheet: nothing to keep
        profile.avatarParts[partName(static_cast<PartType>(i))] = AvatarPartChoice{p.sheetName, p.spriteNum};
    }
    profile.Save();
}

void PlayerAvatar::next(PartType part) {
    const std::size_t i = index(part);
    if (i >= kPartCount) return;  // a bad value bound in data
    const auto sheet = loadSheet(part, partSettings[i].sheetName);
    int& n = partSettings[i].spriteNum;
    // With 4 sprites, 2 goes to 3 and 3 goes to 0. The reference writes straight into
    // partSettings, which show reads next. An empty sheet gives 0 and shows no sprite.
    n = n + 1 < static_cast<int>(sheet.size()) ? n + 1 : 0;
    show(part, sheet);
    keepChoices();
}

void PlayerAvatar::prev(PartType part) {
    const std::size_t i = index(part);
    if (i >= kPartCount) return;
    const auto sheet = loadSheet(part, partSettings[i].sheetName);
    int& n = partSettings[i].spriteNum;
    // With 4 sprites, 0 drops to -1 and is then set to 3, the last one.
    n = n - 1;
    // An empty sheet leaves -1 here; the next step forward gives 0 again.
    if (n < 0) n = static_cast<int>(sheet.size()) - 1;
    show(part, sheet);
    keepChoices();
}

void PlayerAvatar::show(PartType part, const std::vector<const th::Sprite*>& sheet) {
    th::SpriteRenderer* drawer = partSprite(part);
    if (!drawer) return;
    // The index comes from partSettings, so callers must update it first and pass the sheet named
    // there. Only the sprite changes; the drawer keeps its tint.
    const int n = partSettings[index(part)].spriteNum;
    drawer->sprite = n >= 0 && n < static_cast<int>(sheet.size()) ? sheet[static_cast<std::size_t>(n)] : nullptr;
}

// --- colours ---

namespace {

// A value that is not a number (a damaged save file) counts as the light
// end of a scale instead of giving tints of NaN channels.
float scalePosition(float v) { return std::isnan(v) ? 0.0f : v; }

// Blends the form a(1 - t) + bt, which gives each end colour exactly at
// t = 0 and t = 1 (a + (b - a)t can miss b by a rounding step).
th::Color blend(th::Color a, th::Color b, float t) {
    // Expects t within 0 to 1; the callers clamp it.
    const float u = 1 - t;
    return {a.r * u + b.r * t, a.g * u + b.g * t, a.b * u + b.b * t, a.a * u + b.a * t};
}

}  // namespace

void PlayerAvatar::SetSkinColorValue(float value) {
    skinColorValue = value;
    // NaN is replaced before clamping, while skinColorValue keeps the value as given. With the
    // default colours, 0.5 gives red 0.75, green 0.451 and blue 0.25.
    skinColor = blend(skinLightColor, skinDarkColor, th::clamp01(scalePosition(value)));
    ApplySkinColor();
}

th::Color PlayerAvatar::hairColorAt(float value) const {
    const float v = scalePosition(value);
    // Each half of the scale is stretched to 0..1: 0.25 becomes 0.5, midway from light to middle,
    // and 0.75 becomes 0.5, midway from middle to dark. At 0.5 the result is exactly the middle
    // colour, so the halves join without a jump.
    if (v <= 0.5f) return blend(hairLightColor, hairMiddleColor, th::clamp01(2 * v));
    return blend(hairMiddleColor, hairDarkColor, th::clamp01(2 * v - 1));
}

void PlayerAvatar::SetHairColorValue(float value) {
    hairColorValue = value;
    hairColor = hairColorAt(value);
    ApplyHairColor();
}

void PlayerAvatar::ApplySkinColor() {
    // Reads skinColor, so the setter must store it first. Parts outside the list keep their own
    // drawer colour.
    for (PartType p : colorableSkinParts) {
        if (th::SpriteRenderer* d = partSprite(p)) d->color = skinColor;
    }
}

void PlayerAvatar::ApplyHairColor() {
    for (PartType p : colorableHairParts) {
        if (th::SpriteRenderer* d = partSprite(p)) d->color = hairColor;
    }
}

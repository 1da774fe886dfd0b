// PlayerAvatar: the player's figure in the main-menu scene, a stack of
// twelve part sprites on child objects ("Head", "Head/Hat", ..., "Body",
// "Body/Top", ...). Each part shows one sprite of a sheet from the resource
// store ("Avatar/<PartType>/<sheetName>") and can be stepped through that
// sheet; skin and hair parts are tinted along two colour scales. The coin
// count and both colour values come from the player-data save file when the
// avatar is created; the part choices come from the player's profile
// (progress/PlayerProfile.h) and are written back there on every change.
//
// Sections: part types, part record, fields, set-up, parts, colours, hooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace th {
class SpriteRenderer;
struct Sprite;
}  // namespace th

/// Which sheet and which sprite of it one part shows.
class PlayerAvatarPart {
public:
    std::string sheetName = "default";  // sheet of the part type's sprites
    int spriteNum = 0;  // index of the shown sprite in the sheet; may be -1 after prev on an empty sheet
};

class PlayerAvatar : public th::Component {
public:
    // --- part types ------------------------------------------------------------
    enum class PartType : std::int32_t {
        Head = 0,
        Hat = 1,
        Hair = 2,
        Ears = 3,
        Eyes = 4,
        Nose = 5,
        Mouth = 6,
        Beard = 7,
        Body = 8,
        Top = 9,
        Pants = 10,
        Shoes = 11,
    };
    static constexpr std::size_t kPartCount = 12;

    /// The part type's name as used in sprite paths ("Head", "Hat", ...);
    /// "" for a value outside the enumeration.
    static std::string partName(PartType part);
    /// Path of the part's child object under the avatar ("Head/Hat", "Body", ...).
    static std::string partPath(PartType part);
    /// The sprites of sheet `sheetName` of `part`, in the store's order.
    static std::vector<const th::Sprite*> loadSheet(PartType part, const std::string& sheetName);

    // --- fields, in data order ---------------------------------------------------
    int coins = 0;             // the player's coins (from the player data)
    float skinColorValue = 0;  // skin scale position, 0 light .. 1 dark (from the player data)
    float hairColorValue = 0;  // hair scale position, 0 light, 0.5 middle, 1 dark (from the player data)
    th::Color skinLightColor{1, 0.702f, 0.5f, 1};    // light end of the skin scale
    th::Color skinDarkColor{0.5f, 0.2f, 0, 1};       // dark end of the skin scale
    th::Color skinColor{1, 0.702f, 0.5f, 1};         // present skin tint
    th::Color hairLightColor{1, 0, 0, 1};            // light end of the hair scale
    th::Color hairMiddleColor{0.1f, 0.1f, 0.1f, 1};  // middle of the hair scale
    th::Color hairDarkColor{0.1f, 0.1f, 0.1f, 1};    // dark end of the hair scale
    th::Color hairColor{1, 0, 0, 1};                 // present hair tint

    /// Parts tinted with skinColor and with hairColor, in this order.
    static constexpr std::array<PartType, 4> colorableSkinParts{PartType::Head, PartType::Nose, PartType::Ears,
                                                                PartType::Body};
    static constexpr std::array<PartType, 2> colorableHairParts{PartType::Hair, PartType::Beard};

    std::array<PlayerAvatarPart, kPartCount> partSettings;            // indexed by PartType; reset by Init
    std::array<th::Ref<th::SpriteRenderer>, kPartCount> partSprites;  // drawer of each part's child; found by Init

    // --- set-up ------------------------------------------------------------------------
    /// Reads coins and colour values from the player data, sets every part
    /// to the choice kept in the profile (sprite 0 of sheet "default" when
    /// none is kept or the kept one no longer exists), finds the part
    /// drawers, shows the parts and applies both tints. Runs when the
    /// component is created.
    void Init();
    /// Gives every part's drawer the sprite its settings name (none when the
    /// sheet is empty or the index lies outside it).
    void CreateFromSettings();

    // --- parts ---------------------------------------------------------------------------
    /// Shows sprite `spriteNum` of sheet `sheetName` on the part and keeps
    /// the choice; false (nothing changed) when there is no such sprite.
    bool choose(PartType part, const std::string& sheetName, int spriteNum);
    /// Chooses `sprite`, one of the part's options (sprites are named
    /// "Avatar/<part>/<sheet>/<frame>"); false when it is none of them.
    bool chooseSprite(PartType part, const th::Sprite* sprite);
    /// Steps the part to the next sprite of its sheet, wrapping to 0.
    void next(PartType part);
    /// Steps the part to the previous sprite of its sheet, wrapping to the last.
    void prev(PartType part);
    void nextHead() { next(PartType::Head); }
    void nextHat() { next(PartType::Hat); }
    void nextHair() { next(PartType::Hair); }
    void nextEars() { next(PartType::Ears); }
    void nextEyes() { next(PartType::Eyes); }
    void nextNose() { next(PartType::Nose); }
    void nextMouth() { next(PartType::Mouth); }
    void nextBeard() { next(PartType::Beard); }
    void nextBody() { next(PartType::Body); }
    void nextTop() { next(PartType::Top); }
    void nextPants() { next(PartType::Pants); }
    void nextShoes() { next(PartType::Shoes); }
    void prevHead() { prev(PartType::Head); }
    void prevHat() { prev(PartType::Hat); }
    void prevHair() { prev(PartType::Hair); }
    void prevEars() { prev(PartType::Ears); }
    void prevEyes() { prev(PartType::Eyes); }
    void prevNose() { prev(PartType::Nose); }
    void prevMouth() { prev(PartType::Mouth); }
    void prevBeard() { prev(PartType::Beard); }
    void prevBody() { prev(PartType::Body); }
    void prevTop() { prev(PartType::Top); }
    void prevPants() { prev(PartType::Pants); }
    void prevShoes() { prev(PartType::Shoes); }

    /// The part's settings and drawer (nullptr when its child is missing).
    const PlayerAvatarPart& part(PartType p) const { return partSettings[index(p)]; }
    th::SpriteRenderer* partSprite(PartType p) const;

    // --- colours -------------------------------------------------------------------------
    /// Stores `value` as given and tints the skin parts with the colour at
    /// `value` (limited to 0..1) between skinLightColor and skinDarkColor.
    void SetSkinColorValue(float value);
    /// Stores `value` as given and tints the hair parts with hairColorAt.
    void SetHairColorValue(float value);
    /// The hair colour of scale position `value`: light to middle over
    /// 0..0.5, middle to dark over 0.5..1 (limited to the scale).
    th::Color hairColorAt(float value) const;

    // --- hooks ---------------------------------------------------------------------------
    void awake() override { Init(); }

private:
    static std::size_t index(PartType p) { return static_cast<std::size_t>(p); }
    void ApplySkinColor();
    void ApplyHairColor();
    /// Shows sprite `spriteNum` of `sheet` on the part's drawer, or none.
    void show(PartType part, const std::vector<const th::Sprite*>& sheet);
    /// Writes every part's choice to the player's profile.
    void keepChoices() const;
};

TH_ENUM_NAMES(PlayerAvatar::PartType, "Head", "Hat", "Hair", "Ears", "Eyes", "Nose", "Mouth", "Beard", "Body", "Top",
              "Pants", "Shoes");

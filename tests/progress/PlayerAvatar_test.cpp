/*
 * Checks how the avatar figure turns saved player data, sprite sheets and colour values into what
 * its sprite renderers show. Each test makes sheets of a known size, so wrap-around can be
 * predicted, then builds the figure and reads its part state and renderers directly. Sheets and
 * save file come first because the figure is expected to show them as soon as it is built, with no
 * frame in between.
 */
#include "progress/PlayerAvatar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlayerAvatarTestSupport.h"
#include "platform/draw/SpriteRenderer.h"

namespace th::test {
namespace {

// Must follow the numeric order of PartType: the stepping test walks this list and takes parts
// with a lower value as already stepped.
constexpr PlayerAvatar::PartType kAllParts[] = {
    PlayerAvatar::PartType::Head,  PlayerAvatar::PartType::Hat,   PlayerAvatar::PartType::Hair,
    PlayerAvatar::PartType::Ears,  PlayerAvatar::PartType::Eyes,  PlayerAvatar::PartType::Nose,
    PlayerAvatar::PartType::Mouth, PlayerAvatar::PartType::Beard, PlayerAvatar::PartType::Body,
    PlayerAvatar::PartType::Top,   PlayerAvatar::PartType::Pants, PlayerAvatar::PartType::Shoes};

// The test's own statement of which parts take the skin tint. A part that is in neither this group
// nor the hair group is expected to stay white.
bool isSkinPart(PlayerAvatar::PartType p) {
    using P = PlayerAvatar::PartType;
    return p == P::Head || p == P::Nose || p == P::Ears || p == P::Body;
}
bool isHairPart(PlayerAvatar::PartType p) {
    return p == PlayerAvatar::PartType::Hair || p == PlayerAvatar::PartType::Beard;
}

// For blended colours, where float rounding may differ in the last digits. The ends of a scale are
// compared exactly instead.
void expectColorNear(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
}

class PlayerAvatarTest : public AvatarTest {};

TEST_F(PlayerAvatarTest, WithoutASaveFileEveryPartShowsItsFirstSpriteInTheLightTints) {
    addDefaultSheets(4);
    PlayerAvatar* a = makeAvatar();
    ASSERT_NE(a, nullptr);
    // The message is only evaluated when the check fails, and then logs holds at least one line,
    // so front() is valid.
    EXPECT_TRUE(logs.empty()) << logs.front();
    EXPECT_EQ(a->coins, 0);
    EXPECT_EQ(a->skinColor, a->skinLightColor);
    EXPECT_EQ(a->hairColor, a->hairLightColor);
    for (PartType p : kAllParts) {
        SCOPED_TRACE(PlayerAvatar::partName(p));
        SpriteRenderer* d = a->partSprite(p);
        ASSERT_NE(d, nullptr);
        // partSprite and partPath must lead to the same renderer, so the drawer is also looked up
        // by its path under the figure.
        EXPECT_EQ(d, a->transform().find(PlayerAvatar::partPath(p))->gameObject().getComponent<SpriteRenderer>());
        EXPECT_EQ(a->part(p).sheetName, "default");
        EXPECT_EQ(a->part(p).spriteNum, 0);
        EXPECT_EQ(d->sprite, sheetSprite(p, "default", 0));
        const Color expected = isSkinPart(p) ? a->skinLightColor : isHairPart(p) ? a->hairLightColor : Color::white();
        EXPECT_EQ(d->color, expected);
    }
    EXPECT_FALSE(playerFileExists());  // reading creates nothing
}

TEST_F(PlayerAvatarTest, CoinsAndTintsComeFromThePlayerData) {
    addDefaultSheets(1);
    savePlayer(1234, 0.5f, 0.75f);
    PlayerAvatar* a = makeAvatar({{"hairMiddleColor", {0.2, 0.4, 0.6, 1}}, {"hairDarkColor", {0, 0, 0, 0.5}}});
    EXPECT_EQ(a->coins, 1234);
    EXPECT_EQ(a->skinColorValue, 0.5f);
    EXPECT_EQ(a->hairColorValue, 0.75f);
    expectColorNear(a->skinColor, {0.75f, 0.451f, 0.25f, 1});
    // 0.75 lies halfway between the middle colour at 0.5 and the dark one at 1: red (0.2 + 0) / 2
    // = 0.1 and alpha (1 + 0.5) / 2 = 0.75. The light hair colour plays no part.
    expectColorNear(a->hairColor, {0.1f, 0.2f, 0.3f, 0.75f});
    expectColorNear(a->partSprite(PartType::Nose)->color, a->skinColor);
    expectColorNear(a->partSprite(PartType::Beard)->color, a->hairColor);
}

TEST_F(PlayerAvatarTest, ColourValuesMapOntoTheScalesAndAreStoredUnchanged) {
    addDefaultSheets(1);
    // Distinct scale ends so that every segment shows.
    PlayerAvatar* a = makeAvatar({{"skinLightColor", {1, 1, 1, 1}},
                                  {"skinDarkColor", {0, 0.5, 0, 1}},
                                  {"hairLightColor", {1, 0, 0, 1}},
                                  {"hairMiddleColor", {0, 1, 0, 1}},
                                  {"hairDarkColor", {0, 0, 1, 1}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        Color skin, hair;
    };
    // Skin is one blend from light to dark: at 0.25 green is 1 - 0.25 * 0.5 = 0.875. Hair has two
    // blends that meet at 0.5, so 0.25 is halfway from light to middle and gives red 0.5 and green
    // 0.5.
    const Case cases[] = {
        {0.0f, {1, 1, 1, 1}, {1, 0, 0, 1}},
        {0.25f, {0.75f, 0.875f, 0.75f, 1}, {0.5f, 0.5f, 0, 1}},
        {0.5f, {0.5f, 0.75f, 0.5f, 1}, {0, 1, 0, 1}},  // exactly the middle colour
        {0.75f, {0.25f, 0.625f, 0.25f, 1}, {0, 0.5f, 0.5f, 1}},
        {1.0f, {0, 0.5f, 0, 1}, {0, 0, 1, 1}},
        {1.3f, {0, 0.5f, 0, 1}, {0, 0, 1, 1}},  // beyond the dark end
        {-0.4f, {1, 1, 1, 1}, {1, 0, 0, 1}},    // below the light end
        {nan, {1, 1, 1, 1}, {1, 0, 0, 1}},      // a damaged value: the light end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        a->SetSkinColorValue(c.value);
        a->SetHairColorValue(c.value);
        // NaN is not equal to itself, so EXPECT_EQ could never pass for it.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(a->skinColorValue));
        } else {
            // Only the colour is limited to the scale: 1.3 is stored as 1.3 although it shows the
            // dark end.
            EXPECT_EQ(a->skinColorValue, c.value);
            EXPECT_EQ(a->hairColorValue, c.value);
        }
        expectColorNear(a->skinColor, c.skin);
        expectColorNear(a->hairColor, c.hair);
        // The scale's ends and middle come out exactly.
        if (c.value == 0.5f) {
            EXPECT_EQ(a->hairColor, a->hairMiddleColor);
        }
        if (c.value >= 1.0f) {
            EXPECT_EQ(a->skinColor, a->skinDarkColor);
            EXPECT_EQ(a->hairColor, a->hairDarkColor);
        }
        // The setters must repaint the renderers at once, and leave the untinted parts white.
        for (PartType p : kAllParts) {
            SCOPED_TRACE(PlayerAvatar::partName(p));
            const Color expected = isSkinPart(p) ? a->skinColor : isHairPart(p) ? a->hairColor : Color::white();
            EXPECT_EQ(a->partSprite(p)->color, expected);
        }
    }
}

TEST_F(PlayerAvatarTest, TheNamedStepsMoveOnlyTheirPartAndWrapAround) {
    addDefaultSheets(4);
    PlayerAvatar* a = makeAvatar();
    for (PartType p : kAllParts) {
        const std::string name = PlayerAvatar::partName(p);
        SCOPED_TRACE(name);
        // Bound by name, as the menu buttons call them.
        ASSERT_EQ(sendMessage(a->gameObject(), "prev" + name), 1);
        EXPECT_EQ(a->part(p).spriteNum, 3);  // from 0 to the last
        EXPECT_EQ(a->partSprite(p)->sprite, sheetSprite(p, "default", 3));
        ASSERT_EQ(sendMessage(a->gameObject(), "next" + name), 1);
        EXPECT_EQ(a->part(p).spriteNum, 0);  // from the last to 0
        EXPECT_EQ(a->partSprite(p)->sprite, sheetSprite(p, "default", 0));
        sendMessage(a->gameObject(), "next" + name);
        EXPECT_EQ(a->partSprite(p)->sprite, sheetSprite(p, "default", 1));
        for (PartType other : kAllParts) {
            if (other == p) continue;
            // Each part ends its turn at sprite 1, having gone 0, 3, 0, 1. While p is Hat, Head
            // has had its turn and stands at 1, and Hair is still at 0.
            const int expected = static_cast<int>(other) < static_cast<int>(p) ? 1 : 0;
            EXPECT_EQ(a->part(other).spriteNum, expected) << PlayerAvatar::partName(other);
        }
    }
    // Stepping changes no tint.
    EXPECT_EQ(a->partSprite(PartType::Head)->color, a->skinLightColor);
    EXPECT_EQ(a->partSprite(PartType::Eyes)->color, Color::white());
}

TEST_F(PlayerAvatarTest, AnEmptySheetShowsNothingAndStepsThroughMinusOne) {
    addDefaultSheets(2);
    PlayerAvatar* a = makeAvatar();
    // No sprites were added for "none", so its list is empty. The changed setting is applied by
    // CreateFromSettings.
    a->partSettings[static_cast<int>(PartType::Hat)].sheetName = "none";
    a->CreateFromSettings();
    EXPECT_EQ(a->partSprite(PartType::Hat)->sprite, nullptr);
    // With no sprites the last index is 0 - 1 = -1, so prev goes from 0 to -1 and next comes back
    // to 0. Neither number has a sprite, and the renderer must stay empty for both.
    a->prev(PartType::Hat);
    EXPECT_EQ(a->part(PartType::Hat).spriteNum, -1);
    EXPECT_EQ(a->partSprite(PartType::Hat)->sprite, nullptr);
    a->next(PartType::Hat);
    EXPECT_EQ(a->part(PartType::Hat).spriteNum, 0);
    EXPECT_EQ(a->partSprite(PartType::Hat)->sprite, nullptr);

    // Another sheet of the same part is its own list.
    addSheet(PartType::Hat, "fancy", 3);
    a->partSettings[static_cast<int>(PartType::Hat)].sheetName = "fancy";
    // No CreateFromSettings this time: the step itself has to use the new sheet name. From 0 it
    // wraps to 2, the last of three.
    a->prev(PartType::Hat);
    EXPECT_EQ(a->partSprite(PartType::Hat)->sprite, sheetSprite(PartType::Hat, "fancy", 2));
}

TEST_F(PlayerAvatarTest, AFigureWithoutAPartChildSaysWhichAndShowsTheRest) {
    addDefaultSheets(2);
    // Both colour values are at the dark end, so the dark skin on the head at the end of the test
    // shows that the save was applied despite the absent parts.
    savePlayer(7, 1, 1);
    const Json head = {{"name", "Head"}, {"components", Json::array({{{"type", "SpriteRenderer"}}})}};
    GameObject* g = build({{"name", "Broken"},
                           {"components", Json::array({{{"type", "PlayerAvatar"}}})},
                           {"children", Json::array({head})}});
    auto* a = g->getComponent<PlayerAvatar>();
    // Guarded because this check can also fail with an empty log, where front() would be
    // undefined.
    EXPECT_TRUE(logged("no sprite drawer at \"Head/Hat\"")) << (logs.empty() ? "" : logs.front());
    EXPECT_TRUE(logged("no sprite drawer at \"Body/Shoes\""));
    EXPECT_EQ(a->coins, 7);
    EXPECT_EQ(a->partSprite(PartType::Hat), nullptr);
    // The hat and the hair parts have no renderer here, so these two calls must get by without
    // one, and the head must still step and keep its tint afterwards.
    a->nextHat();
    a->SetHairColorValue(0.3f);
    a->nextHead();
    EXPECT_EQ(a->partSprite(PartType::Head)->sprite, sheetSprite(PartType::Head, "default", 1));
    expectColorNear(a->partSprite(PartType::Head)->color, a->skinDarkColor);
}

}  // namespace
}  // namespace th::test

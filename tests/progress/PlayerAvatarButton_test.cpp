/*
 * Checks that a stepper button runs the operation named in its data on the scene's avatar, and
 * that a missing avatar or an unknown operation is reported in the log.
 */
#include "progress/PlayerAvatarButton.h"

#include <gtest/gtest.h>

#include "PlayerAvatarTestSupport.h"

namespace th::test {
namespace {

class PlayerAvatarButtonTest : public AvatarTest {
protected:
    PlayerAvatarButton* makeButton(const std::string& operation) {
        GameObject* o = build(
            {{"name", "Stepper"},
             {"components", Json::array({{{"type", "PlayerAvatarButton"}, {"fields", {{"operation", operation}}}}})}});
        return o->getComponent<PlayerAvatarButton>();
    }
};

TEST_F(PlayerAvatarButtonTest, PressCallsTheNamedOperationOfTheScenesAvatar) {
    addDefaultSheets(3);
    // The buttons are built before the avatar, so the later presses only work if the avatar is
    // looked up after the button was made.
    PlayerAvatarButton* prevShoes = makeButton("prevShoes");
    PlayerAvatarButton* nextShoes = makeButton("nextShoes");
    // Pressed before the figure exists: said, and nothing else happens.
    prevShoes->Press();
    EXPECT_TRUE(logged("no PlayerAvatar in the scene for \"prevShoes\""));
    PlayerAvatar* a = makeAvatar();
    // With three sprites, prev wraps from 0 to 2, and two nexts then go from 2 to 0 to 1.
    prevShoes->Press();
    EXPECT_EQ(a->part(PlayerAvatar::PartType::Shoes).spriteNum, 2);
    nextShoes->Press();
    nextShoes->Press();
    EXPECT_EQ(a->part(PlayerAvatar::PartType::Shoes).spriteNum, 1);
    logs.clear();
    makeButton("nextCape")->Press();
    EXPECT_TRUE(logged("nextCape")) << "an operation the avatar lacks is named in the log";
}

}  // namespace
}  // namespace th::test

// The avatar menu: opening shows the avatar's values, closing writes the
// player record, and sliders that outlive the menu.
#include "progress/MenuAvatar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayerAvatarTestSupport.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"

namespace th::test {
namespace {

// The id doubles as the object's name, so a slider can be wired to a menu field as "#skin" and
// also be looked up by name in the world.
Json sliderObject(const std::string& id) {
    return {{"name", id},
            {"id", id},
            {"components", Json::array({{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {600, 60}}}}},
                                        {{"type", "UiImage"}},
                                        {{"type", "Slider"}}})}};
}

// Tests save a player record first and call makeMenu() after it, because the avatar takes its
// values from the record that exists when it is built.
class MenuAvatarTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        addDefaultSheets(2);
    }
    /// The avatar (unless `withAvatar` is false) and its menu with two sliders.
    void makeMenu(bool withAvatar = true) {
        Json objects = Json::array();
        if (withAvatar) objects.push_back({{"template", "templates/avatar/avatar.json"}});
        objects.push_back(avatarMenuObject("AvatarMenu", "MenuAvatar",
                                           {{"skinColorSlider", "#skin"}, {"hairColorSlider", "#hair"}}, "Panel",
                                           Json::array({sliderObject("skin"), sliderObject("hair")})));
        buildObjects(objects);
        menu = world().find("AvatarMenu")->getComponent<MenuAvatar>();
        // Null when the menu was made without an avatar, so a test that passes false must not
        // touch `avatar`.
        avatar = findObjectOfType<PlayerAvatar>();
        skin = menu->skinColorSlider.get();
        hair = menu->hairColorSlider.get();
        frame();
    }
    SaveData::PlayerData saved() const { return SaveData::SaveLoadPlayerData::Load(); }
    // `loaded` is checked along with the values, which tells a record really read from disk from
    // one holding defaults. The floats are compared exactly: saving must not round them.
    void expectSaved(int coins, float skinValue, float hairValue) const {
        const SaveData::PlayerData d = saved();
        EXPECT_TRUE(d.loaded);
        EXPECT_EQ(d.coins, coins);
        EXPECT_EQ(d.skinColorValue, skinValue);
        EXPECT_EQ(d.hairColorValue, hairValue);
    }

    MenuAvatar* menu = nullptr;
    PlayerAvatar* avatar = nullptr;
    Slider* skin = nullptr;
    Slider* hair = nullptr;
};

TEST_F(MenuAvatarTest, OpeningShowsTheAvatarsValuesAndTheSlidersTintAtOnce) {
    savePlayer(42, 0.25f, 0.8f);
    makeMenu();
    // The avatar already has its saved values here, but the slider stays at 0 until the menu is
    // opened and copies them over.
    EXPECT_EQ(skin->value(), 0.0f);
    menu->OpenMenu(PanelAnim::Slide);
    EXPECT_EQ(skin->value(), 0.25f);
    EXPECT_EQ(hair->value(), 0.8f);
    EXPECT_EQ(Menu::GetCurrentMenu(), menu);

    // Halfway along the slider the blend has to land exactly on the middle hair colour. Hair and
    // beard share that tint, so both sprites are checked.
    hair->setValue(0.5f);
    EXPECT_EQ(avatar->hairColorValue, 0.5f);
    EXPECT_EQ(avatar->hairColor, avatar->hairMiddleColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->color, avatar->hairMiddleColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Beard)->color, avatar->hairMiddleColor);
    // The far end of the skin slider. The ears follow the skin colour, while the eyes are not a
    // tinted part and must stay white.
    skin->setValue(1);
    EXPECT_EQ(avatar->skinColorValue, 1.0f);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Ears)->color, avatar->skinColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Eyes)->color, Color::white());
    EXPECT_EQ(avatar->skinColorValue, 1.0f) << "the hair slider left the skin alone";

    // Moving a slider saves nothing; closing does.
    EXPECT_EQ(saved().hairColorValue, 0.8f);
    menu->CloseMenu(PanelAnim::Slide);
    // The coins come through unchanged, although the menu itself edits nothing but the two colour
    // values.
    expectSaved(42, 1.0f, 0.5f);
}

TEST_F(MenuAvatarTest, ClosingWritesTheRecordEvenWhenNothingChanged) {
    savePlayer(917, 0.3f, 0.6f);
    makeMenu();
    // The record is deleted after the avatar has read it, so the 917 coins and both colours
    // written on closing can come only from memory. The menu was not opened either: closing alone
    // is enough to write.
    std::filesystem::remove_all(saveDir);
    std::filesystem::create_directories(saveDir);
    ASSERT_FALSE(playerFileExists());
    menu->CloseMenu(PanelAnim::Pop);
    expectSaved(917, 0.3f, 0.6f);
}

TEST_F(MenuAvatarTest, WithoutAnAvatarTheMenuOpensClosesAndKeepsTheSavedCoins) {
    savePlayer(5000, 0.1f, 0.2f);
    makeMenu(false);
    menu->OpenMenu(PanelAnim::Slide);
    // With no avatar to tint, moving the slider must have no effect, neither at once nor in the
    // frames that follow.
    hair->setValue(0.9f);
    frames(3);
    menu->CloseMenu(PanelAnim::Slide);
    expectSaved(5000, 0.1f, 0.2f);  // a record of zeros would have wiped the coins
}

TEST_F(MenuAvatarTest, ASliderThatOutlivesItsMenuNoLongerReachesIt) {
    // The slider is built beside the menu and not inside its panel, so destroying the menu leaves
    // it alive. The hair slider is left unset, which the menu has to accept.
    buildObjects(Json::array(
        {{{"template", "templates/avatar/avatar.json"}},
         sliderObject("loose"),
         avatarMenuObject("AvatarMenu", "MenuAvatar", {{"skinColorSlider", "#loose"}}, "Panel", Json::array())}));
    auto* loose = world().find("loose")->getComponent<Slider>();
    // Shows first that the slider does reach the avatar through the menu; without this the
    // unchanged value at the end would prove nothing.
    loose->setValue(0.4f);
    EXPECT_EQ(findObjectOfType<PlayerAvatar>()->skinColorValue, 0.4f);
    // The avatar is still there to be changed, so the 0.4 that remains after the move to 0.7 shows
    // that the menu's handler went away together with the menu.
    destroyImmediate(world().find("AvatarMenu"));
    loose->setValue(0.7f);
    EXPECT_EQ(findObjectOfType<PlayerAvatar>()->skinColorValue, 0.4f);
}

}  // namespace
}  // namespace th::test

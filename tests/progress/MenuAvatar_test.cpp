#include "progress/MenuAvatar.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayerAvatarTestSupport.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/MenuAvatarSelectItem.h"

namespace th::test {
namespace {

/// A menu object: canvas, the menu component with `fields`, and a panel
/// named `panelName` that does not move by itself, holding `panelChildren`.
Json menuObject(const std::string& id, const std::string& type, const Json& fields, const std::string& panelName,
                const Json& panelChildren) {
    return {{"name", id},
            {"id", id},
            {"components", Json::array({{{"type", "Canvas"}}, {{"type", type}, {"fields", fields}}})},
            {"children",
             Json::array({{{"name", panelName},
                           {"components",
                            Json::array({{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {1080, 1920}}}}},
                                         {{"type", "AnimatedPanel"},
                                          {"fields", {{"animateAtStart", false}, {"useScaledTime", false}}}}})},
                           {"children", panelChildren}}})}};
}

Json sliderObject(const std::string& id) {
    return {{"name", id},
            {"id", id},
            {"components", Json::array({{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {600, 60}}}}},
                                        {{"type", "UiImage"}},
                                        {{"type", "Slider"}}})}};
}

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
        objects.push_back(menuObject("AvatarMenu", "MenuAvatar",
                                     {{"skinColorSlider", "#skin"}, {"hairColorSlider", "#hair"}}, "Panel",
                                     Json::array({sliderObject("skin"), sliderObject("hair")})));
        buildObjects(objects);
        menu = world().find("AvatarMenu")->getComponent<MenuAvatar>();
        avatar = findObjectOfType<PlayerAvatar>();
        skin = menu->skinColorSlider.get();
        hair = menu->hairColorSlider.get();
        frame();
    }
    SaveData::PlayerData saved() const { return SaveData::SaveLoadPlayerData::Load(); }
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
    EXPECT_EQ(skin->value(), 0.0f);
    menu->OpenMenu(PanelAnim::Slide);
    EXPECT_EQ(skin->value(), 0.25f);
    EXPECT_EQ(hair->value(), 0.8f);
    EXPECT_EQ(Menu::GetCurrentMenu(), menu);

    hair->setValue(0.5f);
    EXPECT_EQ(avatar->hairColorValue, 0.5f);
    EXPECT_EQ(avatar->hairColor, avatar->hairMiddleColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->color, avatar->hairMiddleColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Beard)->color, avatar->hairMiddleColor);
    skin->setValue(1);
    EXPECT_EQ(avatar->skinColorValue, 1.0f);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Ears)->color, avatar->skinColor);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Eyes)->color, Color::white());
    EXPECT_EQ(avatar->skinColorValue, 1.0f) << "the hair slider left the skin alone";

    // Moving a slider saves nothing; closing does.
    EXPECT_EQ(saved().hairColorValue, 0.8f);
    menu->CloseMenu(PanelAnim::Slide);
    expectSaved(42, 1.0f, 0.5f);
}

TEST_F(MenuAvatarTest, ClosingWritesTheRecordEvenWhenNothingChanged) {
    savePlayer(917, 0.3f, 0.6f);
    makeMenu();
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
    hair->setValue(0.9f);
    frames(3);
    menu->CloseMenu(PanelAnim::Slide);
    expectSaved(5000, 0.1f, 0.2f);  // a record of zeros would have wiped the coins
}

TEST_F(MenuAvatarTest, ASliderThatOutlivesItsMenuNoLongerReachesIt) {
    buildObjects(Json::array({{{"template", "templates/avatar/avatar.json"}},
                              sliderObject("loose"),
                              menuObject("AvatarMenu", "MenuAvatar", {{"skinColorSlider", "#loose"}}, "Panel",
                                         Json::array())}));
    auto* loose = world().find("loose")->getComponent<Slider>();
    loose->setValue(0.4f);
    EXPECT_EQ(findObjectOfType<PlayerAvatar>()->skinColorValue, 0.4f);
    destroyImmediate(world().find("AvatarMenu"));
    loose->setValue(0.7f);
    EXPECT_EQ(findObjectOfType<PlayerAvatar>()->skinColorValue, 0.4f);
}

// --- the option list of one part type ---

class MenuAvatarSelectItemTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        addDefaultSheets(1);
        // Ten hair options over two sheets, listed sheet by sheet.
        addSheet(PlayerAvatar::PartType::Hair, "default", 6);
        addSheet(PlayerAvatar::PartType::Hair, "long", 4);
        for (int i = 0; i < 6; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "default", i));
        for (int i = 0; i < 4; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "long", i));
        placeholder = Resources::addSprite("Placeholder", std::make_shared<Bitmap>(2, 2));

        Json buttons = Json::array();
        for (int i = 0; i < 4; ++i) {
            buttons.push_back({{"name", "Option" + std::to_string(i)},
                               {"components", Json::array({{{"type", "RectLayout"}},
                                                           {{"type", "UiImage"}, {"fields", {{"sprite", "Placeholder"}}}},
                                                           {{"type", "Button"}}})}});
        }
        const Json items = {{"name", "Items"},
                            {"children", Json::array({{{"name", "Options"}, {"children", buttons}}})}};
        buildObjects(Json::array(
            {{{"template", "templates/avatar/avatar.json"}},
             menuObject("Select", "MenuAvatarSelectItem",
                        {{"partType", "Hair"}, {"nextMenu", "#Next"}, {"toNextAnim", "Pop"}}, "PanelSelectItem",
                        Json::array({items})),
             menuObject("Next", "Menu", Json::object(), "Panel", Json::array())}));
        menu = world().find("Select")->getComponent<MenuAvatarSelectItem>();
    }
    /// Index in `options` of the sprite each button shows, -1 for the
    /// placeholder, -2 for anything else.
    std::vector<int> shown() const {
        std::vector<int> out;
        for (const auto& b : menu->optionButtons) {
            const Sprite* s = b->getComponent<UiImage>()->activeSprite();
            int k = s == placeholder ? -1 : -2;
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] == s) k = static_cast<int>(i);
            }
            out.push_back(k);
        }
        return out;
    }

    MenuAvatarSelectItem* menu = nullptr;
    std::vector<const Sprite*> options;
    const Sprite* placeholder = nullptr;
};

TEST_F(MenuAvatarSelectItemTest, OptionsPageOneAtATimeAndButtonsPastTheEndKeepTheirSprite) {
    ASSERT_EQ(menu->numVisibleOptionButtons, 4);
    EXPECT_EQ(menu->options, options);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    for (int i = 0; i < 6; ++i) menu->ItemsNext();
    EXPECT_EQ(menu->optionsOffset, 6);
    EXPECT_EQ(shown(), (std::vector<int>{6, 7, 8, 9}));
    menu->ItemsNext();
    EXPECT_EQ(shown(), (std::vector<int>{7, 8, 9, 9}));
    for (int i = 0; i < 20; ++i) menu->ItemsNext();  // no bound: the last option slides to the front
    EXPECT_EQ(menu->optionsOffset, 27);
    EXPECT_EQ(shown(), (std::vector<int>{9, 9, 9, 9}));
    for (int i = 0; i < 27; ++i) menu->ItemsPrevious();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MenuAvatarSelectItemTest, PagingBeforeTheFirstOptionShiftsTheRestAlong) {
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, -1);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 1, 2}));
    menu->optionsOffset = INT_MIN + 1;  // far out: no overflow
    menu->ItemsPrevious();
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, INT_MIN);
}

TEST_F(MenuAvatarSelectItemTest, SelectingMovesOnWithoutChangingTheAvatar) {
    PlayerAvatar* avatar = findObjectOfType<PlayerAvatar>();
    menu->OpenMenu(PanelAnim::Pop);
    menu->SelectItem();
    EXPECT_EQ(Menu::GetCurrentMenu(), world().find("Next")->getComponent<Menu>());
    EXPECT_EQ(avatar->part(PlayerAvatar::PartType::Hair).spriteNum, 0);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->sprite, options[0]);
}

}  // namespace
}  // namespace th::test

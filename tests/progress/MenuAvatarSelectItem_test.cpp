// The option list of one avatar part type: paging through the options and
// selecting one.
#include "progress/MenuAvatarSelectItem.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "PlayerAvatarTestSupport.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/UiGraphic.h"

namespace th::test {
namespace {

// Builds one option menu for hair with four buttons and ten options, so the window of visible
// options is smaller than the list and paging can run off either end.
class MenuAvatarSelectItemTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        addDefaultSheets(1);
        // Ten hair options over two sheets, listed sheet by sheet.
        addSheet(PlayerAvatar::PartType::Hair, "default", 6);
        // This sheet has to come second: indexes 0 to 5 of `options` are then the "default"
        // sprites and 6 to 9 the "long" ones, the order the menu's own list is compared with.
        addSheet(PlayerAvatar::PartType::Hair, "long", 4);
        for (int i = 0; i < 6; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "default", i));
        for (int i = 0; i < 4; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "long", i));
        placeholder = Resources::addSprite("Placeholder", std::make_shared<Bitmap>(2, 2));

        Json buttons = Json::array();
        // The buttons start out with the placeholder sprite, so a button the menu did not fill
        // shows up as -1 in shown() and is not mistaken for an option.
        for (int i = 0; i < 4; ++i) {
            buttons.push_back(
                {{"name", "Option" + std::to_string(i)},
                 {"components", Json::array({{{"type", "RectLayout"}},
                                             {{"type", "UiImage"}, {"fields", {{"sprite", "Placeholder"}}}},
                                             {{"type", "Button"}}})}});
        }
        const Json items = {{"name", "Items"},
                            {"children", Json::array({{{"name", "Options"}, {"children", buttons}}})}};
        buildObjects(Json::array({{{"template", "templates/avatar/avatar.json"}},
                                  avatarMenuObject("Select", "MenuAvatarSelectItem",
                                                   {{"partType", "Hair"}, {"nextMenu", "#Next"}, {"toNextAnim", "Pop"}},
                                                   "PanelSelectItem", Json::array({items})),
                                  avatarMenuObject("Next", "Menu", Json::object(), "Panel", Json::array())}));
        menu = world().find("Select")->getComponent<MenuAvatarSelectItem>();
    }
    /// Index in `options` of the sprite each button shows, -1 for the
    /// placeholder, -2 for anything else.
    std::vector<int> shown() const {
        std::vector<int> out;
        for (const auto& b : menu->optionButtons) {
            const Sprite* s = b->getComponent<UiImage>()->activeSprite();
            int k = s == placeholder ? -1 : -2;
            // Options are compared by pointer, so a match means the very same sprite object and
            // not merely an equal picture. A sprite found here replaces the -1 or -2 set above.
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

// Slot i shows option offset + i, and a slot whose option does not exist is left as it was. At
// offset 7 the first three slots take 7, 8 and 9; the fourth would need option 10 and so keeps the
// 9 it had at offset 6.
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
    // The offset went past the end unclamped, so it takes the same 27 steps to get back to 0,
    // where all four slots have an option again.
    for (int i = 0; i < 27; ++i) menu->ItemsPrevious();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MenuAvatarSelectItemTest, PagingBeforeTheFirstOptionShiftsTheRestAlong) {
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, -1);
    // Slot 0 would need option -1 and keeps its 0, while slots 1 to 3 take options 0, 1 and 2.
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 1, 2}));
    menu->optionsOffset = INT_MIN + 1;  // far out: no overflow
    // The first call reaches INT_MIN; the second has to stay there, as one more decrement would
    // overflow a signed int.
    menu->ItemsPrevious();
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, INT_MIN);
}

TEST_F(MenuAvatarSelectItemTest, SelectingMovesOnWithoutChangingTheAvatar) {
    PlayerAvatar* avatar = findObjectOfType<PlayerAvatar>();
    menu->OpenMenu(PanelAnim::Pop);
    // No option is passed in: the call just opens the menu set as `nextMenu`, and the hair part
    // must still have its first sprite afterwards.
    menu->SelectItem();
    EXPECT_EQ(Menu::GetCurrentMenu(), world().find("Next")->getComponent<Menu>());
    EXPECT_EQ(avatar->part(PlayerAvatar::PartType::Hair).spriteNum, 0);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->sprite, options[0]);
}

}  // namespace
}  // namespace th::test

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
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"

namespace th::test {
namespace {

// Puts ten hair options in front of four buttons, so the tests can page past both ends of the
// list. `options` holds the expected order, and the checks compare sprites by pointer, so the menu
// must hand out the very sprites that were registered.
class MenuAvatarSelectItemTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        addDefaultSheets(1);
        // Ten hair options over two sheets, listed sheet by sheet.
        addSheet(PlayerAvatar::PartType::Hair, "default", 6);
        addSheet(PlayerAvatar::PartType::Hair, "long", 4);
        // The order is written out by hand rather than read from the menu: indices 0 to 5 are the
        // "default" sheet and 6 to 9 the "long" one, so index 6 is sprite 0 of "long".
        for (int i = 0; i < 6; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "default", i));
        for (int i = 0; i < 4; ++i) options.push_back(sheetSprite(PlayerAvatar::PartType::Hair, "long", i));
        // Registered before the buttons are built, because their UiImage fields refer to it by
        // this name.
        placeholder = Resources::addSprite("Placeholder", std::make_shared<Bitmap>(2, 2));

        Json buttons = Json::array();
        for (int i = 0; i < 4; ++i) {
            // The "Worn" child is the mark that TheOptionWornIsMarked looks up by name under each
            // button.
            buttons.push_back(
                {{"name", "Option" + std::to_string(i)},
                 {"components", Json::array({{{"type", "RectLayout"}},
                                             {{"type", "UiImage"}, {"fields", {{"sprite", "Placeholder"}}}},
                                             {{"type", "Button"}}})},
                 {"children",
                  Json::array({{{"name", "Worn"}, {"components", Json::array({{{"type", "RectLayout"}}})}}})}});
        }
        const Json items = {{"name", "Items"},
                            {"children", Json::array({{{"name", "Options"}, {"children", buttons}}})}};
        // The avatar is built together with the menu that dresses it, and "Next" gives SelectItem
        // a menu to move on to.
        buildObjects(Json::array({{{"template", "templates/avatar/avatar.json"}},
                                  avatarMenuObject("Select", "MenuAvatarSelectItem",
                                                   {{"partType", "Hair"}, {"nextMenu", "#Next"}, {"toNextAnim", "Pop"}},
                                                   "PanelSelectItem", Json::array({items})),
                                  avatarMenuObject("Next", "Menu", Json::object(), "Panel", Json::array())}));
        menu = world().find("Select")->getComponent<MenuAvatarSelectItem>();
    }
    /// Index in `options` of the option each button shows, -1 for an empty
    /// button (its picture off and its taps refused), -2 for anything else.
    std::vector<int> shown() const {
        std::vector<int> out;
        for (int b = 0; b < static_cast<int>(menu->optionButtons.size()); ++b) {
            const Sprite* s = menu->shownOption(b);
            GameObject* button = menu->optionButtons[static_cast<std::size_t>(b)].get();
            const bool live =
                button->getComponent<UiImage>()->enabled() && button->getComponent<Button>()->interactable;
            // -1 needs both signs of an empty button: no option and no life. A sprite on a dead
            // button, or a live button without a sprite, stays at -2 and fails the comparison, so
            // a half-emptied button cannot pass for either state.
            int k = !s && !live ? -1 : -2;
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] == s && live) k = static_cast<int>(i);
            }
            out.push_back(k);
        }
        return out;
    }
    MenuAvatarSelectItem* menu = nullptr;
    std::vector<const Sprite*> options;
    const Sprite* placeholder = nullptr;
};

TEST_F(MenuAvatarSelectItemTest, OptionsPageOneAtATimeAndButtonsPastTheEndAreEmpty) {
    ASSERT_EQ(menu->numVisibleOptionButtons, 4);
    EXPECT_EQ(menu->options, options);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    // Six steps reach the last full page, options 6 to 9. The seventh step makes the fourth button
    // stand for option 10, which does not exist.
    for (int i = 0; i < 6; ++i) menu->ItemsNext();
    EXPECT_EQ(menu->optionsOffset, 6);
    EXPECT_EQ(shown(), (std::vector<int>{6, 7, 8, 9}));
    menu->ItemsNext();
    EXPECT_EQ(shown(), (std::vector<int>{7, 8, 9, -1}));
    for (int i = 0; i < 20; ++i) menu->ItemsNext();  // no bound: the last option slides out
    // 7 + 20 steps. Button b now stands for option 27 + b, far past the last index 9, so all four
    // are empty.
    EXPECT_EQ(menu->optionsOffset, 27);
    EXPECT_EQ(shown(), (std::vector<int>{-1, -1, -1, -1}));
    PlayerAvatar* avatar = findObjectOfType<PlayerAvatar>();
    const Sprite* worn = avatar->partSprite(PlayerAvatar::PartType::Hair)->sprite;
    // Button 0 stands for option 27 here, so the pick has nothing to put on and the worn sprite
    // must stay.
    menu->SelectOption(0);  // an empty button
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->sprite, worn);
    // As many steps back as the offset had grown, which shows that the steps past the end were
    // really counted.
    for (int i = 0; i < 27; ++i) menu->ItemsPrevious();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
}

// The button of the option worn carries the mark, and it follows a pick and
// the paging.
TEST_F(MenuAvatarSelectItemTest, TheOptionWornIsMarked) {
    // Reads the mark's own active flag for each button, in button order.
    const auto marked = [this] {
        std::vector<bool> out;
        for (const auto& b : menu->optionButtons) out.push_back(b->transform().find("Worn")->gameObject().activeSelf());
        return out;
    };
    EXPECT_EQ(marked(), (std::vector<bool>{true, false, false, false}));  // option 0 is worn from the start
    // The argument is a button number, not an option index. At offset 0 the two agree; after one
    // step of paging, option 2 sits on button 2 - 1 = 1, and the mark must move there with it.
    menu->SelectOption(2);
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true, false}));
    menu->ItemsNext();
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false, false}));
    // The offset is set directly, so DisplayOptions is called by hand to bring the buttons in
    // line. They then stand for options 8 to 11.
    menu->optionsOffset = 8;  // option 2 is off the page
    menu->DisplayOptions();
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false, false}));
}

// A part picture is drawn on the figure's whole frame; its button shows the
// box of its visible pixels, kept in proportion.
TEST_F(MenuAvatarSelectItemTest, AButtonShowsItsOptionCutToItsDrawnPixels) {
    // Only columns 45 to 60 and rows 30 to 39 are drawn, so the expected box starts at (45, 30)
    // and measures 16 by 10.
    auto frame = std::make_shared<Bitmap>(100, 80);
    for (int y = 30; y < 40; ++y) {
        for (int x = 45; x < 61; ++x) frame->at(x, y) = Rgba8{200, 120, 90, 255};
    }
    Resources::addSprite("Avatar/Nose/default/0", frame);
    Resources::addSprite("Avatar/Nose/default/1", std::make_shared<Bitmap>(4, 4));  // nothing drawn
    // Switches the list from hair to noses; buttons 0 and 1 now stand for the two pictures added
    // above.
    menu->ShowPart(PlayerAvatar::PartType::Nose);
    const auto* first = menu->optionButtons[0]->getComponent<UiImage>();
    ASSERT_NE(first->overrideSprite, nullptr);
    EXPECT_EQ(first->overrideSprite->rect, (PixelRect{45, 30, 16, 10}));
    EXPECT_EQ(first->overrideSprite->name, "Avatar/Nose/default/0");
    EXPECT_TRUE(first->preserveAspect);
    // A picture without a visible pixel has no box to cut to, so its whole frame of 4 by 4 is
    // shown.
    EXPECT_EQ(menu->optionButtons[1]->getComponent<UiImage>()->overrideSprite->rect, (PixelRect{0, 0, 4, 4}));
    // The cut is only for display: shownOption still gives the registered sprite, which `shown`
    // relies on when it compares pointers.
    EXPECT_EQ(menu->shownOption(0), Resources::sprite("Avatar/Nose/default/0"));
}

TEST_F(MenuAvatarSelectItemTest, PagingBeforeTheFirstOptionShiftsTheRestAlong) {
    // At offset -1 button b stands for option b - 1, so the first button is empty and the other
    // three show options 0 to 2.
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, -1);
    EXPECT_EQ(shown(), (std::vector<int>{-1, 0, 1, 2}));
    menu->optionsOffset = INT_MIN + 1;  // far out: no overflow
    // The first step reaches INT_MIN and the second must stay there, since going one lower would
    // overflow a signed int.
    menu->ItemsPrevious();
    menu->ItemsPrevious();
    EXPECT_EQ(menu->optionsOffset, INT_MIN);
}

TEST_F(MenuAvatarSelectItemTest, SelectingMovesOnWithoutChangingTheAvatar) {
    PlayerAvatar* avatar = findObjectOfType<PlayerAvatar>();
    menu->OpenMenu(PanelAnim::Pop);
    // SelectItem goes to `nextMenu` and picks nothing, unlike SelectOption, so the hair must still
    // be the first sprite of the default sheet.
    menu->SelectItem();
    EXPECT_EQ(Menu::GetCurrentMenu(), world().find("Next")->getComponent<Menu>());
    EXPECT_EQ(avatar->part(PlayerAvatar::PartType::Hair).spriteNum, 0);
    EXPECT_EQ(avatar->partSprite(PlayerAvatar::PartType::Hair)->sprite, options[0]);
}

}  // namespace
}  // namespace th::test

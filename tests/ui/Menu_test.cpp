#include "ui/Menu.h"

#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Canvas.h"
#include "ui/MenuCamera.h"

namespace th::test {
namespace {

class MenuFrameworkTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A -> B -> C; A goes on by popping, B by sliding; B frames a place.
        buildObjects({menuCameraObject(), menuObject("A", "Menu", {{"nextMenu", "#B"}, {"toNextAnim", "Pop"}}),
                      menuObject("B", "Menu",
                                 {{"nextMenu", "#C"},
                                  {"previousMenu", "#A"},
                                  {"toNextAnim", "Slide"},
                                  {"cameraGotoPos", {4, 2, -10}},
                                  {"cameraZoom", 3}}),
                      menuObject("C", "Menu", {{"previousMenu", "#B"}, {"cameraZoom", 9}})});
        a = menu("A");
        b = menu("B");
        c = menu("C");
        ASSERT_TRUE(a && b && c);
        camera = world().find("Main Camera");
    }
    float cameraSize() const { return camera->getComponent<Camera>()->orthographicSize; }

    Menu *a = nullptr, *b = nullptr, *c = nullptr;
    GameObject* camera = nullptr;
};

TEST_F(MenuFrameworkTest, TheCurrentMenuIsEmptyUntilTheFirstOpeningAndAfterThatMenuIsGone) {
    frame();
    EXPECT_EQ(Menu::GetCurrentMenu(), nullptr);
    EXPECT_FALSE(a->isCurrentMenu());
    // Each panel was initialised by its menu: at rest off-screen.
    EXPECT_EQ(a->panel()->slidePos, SlidePos::Bottom);
    EXPECT_TRUE(a->panel()->isReady());

    a->OpenMenu(PanelAnim::Slide);
    EXPECT_EQ(Menu::GetCurrentMenu(), a);
    // The end of a level closes "the current menu" after the menu scene is
    // gone: the handle then reads as empty instead of naming a dead menu.
    destroyImmediate(a->gameObject());
    EXPECT_EQ(Menu::GetCurrentMenu(), nullptr);
}

TEST_F(MenuFrameworkTest, OpenNextMenuMovesBothPanelsWithThisMenusAnimation) {
    a->OpenMenu(PanelAnim::Slide);
    for (int i = 0; i < 12; ++i) frame(0.05);
    ASSERT_TRUE(a->panel()->isInView());

    a->OpenNextMenu();
    EXPECT_EQ(Menu::GetCurrentMenu(), b);
    EXPECT_FALSE(a->isCurrentMenu());  // at once, although A is still on the screen
    EXPECT_TRUE(b->isCurrentMenu());
    for (Menu* m : {a, b}) {
        EXPECT_EQ(m->panel()->panelAnim, PanelAnim::Pop);
        EXPECT_FALSE(m->panel()->isReady());
    }
    EXPECT_TRUE(a->panel()->poppedIn);   // popping out
    EXPECT_FALSE(b->panel()->poppedIn);  // popping in
    for (int i = 0; i < 12; ++i) frame(0.05);
    EXPECT_FALSE(a->panel()->isInView());
    EXPECT_TRUE(b->panel()->isInView());
}

TEST_F(MenuFrameworkTest, GoingBackUsesTheAnimationOfTheMenuReturnedTo) {
    b->OpenMenu(PanelAnim::Slide);
    for (int i = 0; i < 12; ++i) frame(0.05);
    b->OpenNextMenu();  // B -> C slides
    for (int i = 0; i < 12; ++i) frame(0.05);
    c->OpenPreviousMenu();  // C -> B: B's Slide
    EXPECT_EQ(c->panel()->panelAnim, PanelAnim::Slide);
    EXPECT_EQ(b->panel()->panelAnim, PanelAnim::Slide);
    for (int i = 0; i < 12; ++i) frame(0.05);

    b->OpenPreviousMenu();  // B -> A: A's Pop, not B's Slide
    EXPECT_EQ(b->panel()->panelAnim, PanelAnim::Pop);
    EXPECT_EQ(a->panel()->panelAnim, PanelAnim::Pop);
    EXPECT_EQ(Menu::GetCurrentMenu(), a);
}

TEST_F(MenuFrameworkTest, OnlyAMenuWithAPlaceMovesTheCamera) {
    // C has no place (the zero vector) but a zoom: the camera stays.
    c->OpenMenu(PanelAnim::Slide);
    frame(0.25);
    EXPECT_EQ(camera->transform().position(), Vec3(0, 0, -10));
    EXPECT_EQ(cameraSize(), 5);

    b->OpenMenu(PanelAnim::Slide);  // (4, 2, -10) at size 3 over 0.5 s
    frame(0.25);
    EXPECT_NEAR(camera->transform().position().x, 2, 1e-4f);
    EXPECT_NEAR(cameraSize(), 4, 1e-4f);
    frame(0.25);
    frame(0.125);
    EXPECT_EQ(camera->transform().position(), Vec3(4, 2, -10));
    EXPECT_EQ(cameraSize(), 3);
}

TEST_F(MenuFrameworkTest, MissingLinksLeaveTheScreenAsItIs) {
    a->OpenMenu(PanelAnim::Slide);
    for (int i = 0; i < 12; ++i) frame(0.05);
    a->OpenPreviousMenu();  // A has no previous menu
    c->OpenNextMenu();      // C has no next menu
    EXPECT_TRUE(a->panel()->isReady());
    EXPECT_TRUE(a->panel()->isInView());
    EXPECT_TRUE(c->panel()->isReady());
    EXPECT_EQ(Menu::GetCurrentMenu(), a);
}

TEST_F(MenuTest, AMenuSetToOpenAtStartIsCurrentAfterTheFirstFrame) {
    buildObjects({menuObject("First", "Menu", {{"openAtStart", true}}), menuObject("Other", "Menu", Json::object())});
    EXPECT_EQ(Menu::GetCurrentMenu(), nullptr);
    frame(0.05);
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("First"));
    for (int i = 0; i < 11; ++i) frame(0.05);
    EXPECT_TRUE(menu("First")->panel()->isInView());
    EXPECT_FALSE(menu("Other")->panel()->isInView());
}

TEST_F(MenuTest, AMenuShowsItsCanvasOnlyInTheMainMenuScene) {
    GameManager* gm = world().create("GameManager")->addComponent<GameManager>();
    buildObjects({menuObject("Solo", "Menu", Json::object())});
    Canvas* canvas = menu("Solo")->getComponent<Canvas>();
    // Scenes made in code have build index -1.
    const struct {
        int mainMenuSceneIndex;
        bool shown;
    } cases[] = {{1, false}, {-1, true}, {1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mainMenuSceneIndex);
        gm->mainMenuSceneIndex = k.mainMenuSceneIndex;
        frame();
        EXPECT_EQ(canvas->enabled(), k.shown);
    }
}

}  // namespace
}  // namespace th::test

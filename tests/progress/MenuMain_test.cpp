#include "progress/MenuMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "progress/PlayerProfile.h"
#include "ui/MenuCamera.h"

namespace th::test {
namespace {

Json mainMenuWidgets() {
    return Json::array({{{"name", "Name"},
                         {"id", "name"},
                         {"components", {{{"type", "RectLayout"}}, {{"type", "UiImage"}}, {{"type", "InputField"}}}}},
                        {{"name", "Answer"},
                         {"id", "answer"},
                         {"children",
                          {{{"name", "Message"}, {"components", {{{"type", "UiText"}}}}},
                           {{"name", "Status"}, {"components", {{{"type", "UiText"}}}}}}}}});
}

class MenuMainTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        gm = world().create("GameManager")->addComponent<GameManager>();
        gm->mainMenuSceneIndex = -1;  // scenes made in code
        world().create("GameApi")->addComponent<GameApi>();
        buildObjects({menuCameraObject(),
                      menuObject("Main", "MenuMain",
                                 {{"nextMenu", "#Levels"},
                                  {"avatarMenu", "#Avatar"},
                                  {"nameInputField", "#name"},
                                  {"usernameStatus", "#answer"},
                                  {"openAtStart", true}},
                                 "Bottom", mainMenuWidgets()),
                      menuObject("Levels", "Menu", {{"previousMenu", "#Main"}}),
                      menuObject("Avatar", "Menu",
                                 {{"previousMenu", "#Main"}, {"cameraGotoPos", {10, -2, -10}}, {"cameraZoom", 3}})});
        main = menu<MenuMain>("Main");
        ASSERT_NE(main, nullptr);
        field = main->nameInputField.get();
        answer = main->usernameStatus.get();
    }
    void settle() {
        for (int i = 0; i < 12; ++i) frame(0.05);
    }
    std::size_t waiting(const char* key) const {
        const auto& w = GameApi::instance()->waitingObjects;
        auto it = w.find(key);
        return it == w.end() ? 0 : it->second.size();
    }
    UiText* answerText(const char* name) const { return menu_ui::textOf(answer, name); }

    GameManager* gm = nullptr;
    MenuMain* main = nullptr;
    InputField* field = nullptr;
    GameObject* answer = nullptr;
};

TEST_F(MenuMainTest, TheNameIsLookedUpOnceAndAFoundNameReplacesTheDefault) {
    EXPECT_FALSE(answer->activeSelf());  // hidden from the start
    frame();
    EXPECT_TRUE(logged("request username not sent"));  // asked on the first frame
    const std::size_t asked = logs.size();
    frames(5);
    EXPECT_EQ(logs.size(), asked);  // and only then

    const std::string before = gm->username;
    EXPECT_EQ(field->text(), before);  // the name in use until an answer comes
    field->setText("");
    for (const char* refused : {R"({"success": false, "message": "no", "data": "Queequeg"})", "not json"}) {
        main->getUsernameDone(replyOf(refused));
        EXPECT_EQ(gm->username, before);
        EXPECT_EQ(field->text(), "");
    }
    main->getUsernameDone(replyOf(R"({"success": true, "message": "", "data": "Queequeg"})"));
    EXPECT_EQ(gm->username, "Queequeg");
    EXPECT_EQ(field->text(), "Queequeg");
}

TEST_F(MenuMainTest, EndingAnEditRegistersTheNameUnlessTheFieldIsEmpty) {
    frame();
    answer->setActive(true);
    const std::string before = gm->username;
    field->setText("");
    field->activate();
    field->deactivate();  // empty field
    EXPECT_FALSE(answer->activeSelf());
    EXPECT_EQ(waiting("postUsername"), 0u);
    EXPECT_EQ(gm->username, before);

    field->activate();
    field->setText("Ishmael");
    field->deactivate();
    // Changed at once, before (and whatever) the service answers.
    EXPECT_EQ(gm->username, "Ishmael");
    EXPECT_EQ(waiting("postUsername"), 1u);
    frame();
    EXPECT_EQ(waiting("postUsername"), 0u);
    // The absent reply shows as a failure.
    EXPECT_TRUE(answer->activeSelf());
    EXPECT_EQ(answerText("Status")->text, "\u00d7");
    EXPECT_EQ(gm->username, "Ishmael");
}

TEST_F(MenuMainTest, TheAnswerToARegistrationShowsTheServicesMessage) {
    const struct {
        const char* reply;
        const char* message;
        const char* mark;
        Color colour;
    } cases[] = {
        {R"({"success": true, "message": "Welcome aboard"})", "Welcome aboard", "\u2714", MenuMain::successColor},
        {R"({"success": false, "message": "Name taken"})", "Name taken", "\u00d7", MenuMain::failureColor},
        {"", "No connection: the name is kept and sent later.", "\u00d7", MenuMain::failureColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        answer->setActive(false);
        main->postUsernameDone(replyOf(c.reply));
        EXPECT_TRUE(answer->activeSelf());
        EXPECT_EQ(answerText("Message")->text, c.message);
        EXPECT_EQ(answerText("Status")->text, c.mark);
        EXPECT_EQ(answerText("Message")->color, c.colour);
        EXPECT_EQ(answerText("Status")->color, c.colour);
    }
}

TEST_F(MenuMainTest, HintsReplaceTheListOnlyWhenThereAreSome) {
    main->getHintsDone(
        replyOf(R"({"success": true, "data": [{"body": "Aim ahead"}, {"body": "Crates help"}, {"x": 1}]})"));
    EXPECT_EQ(MenuMain::healthHints(), (std::vector<std::string>{"Aim ahead", "Crates help", ""}));
    for (const char* keep : {R"({"success": true, "data": []})", R"({"success": false, "data": [{"body": "No"}]})",
                             R"({"success": true})", "garbage"}) {
        main->getHintsDone(replyOf(keep));
        EXPECT_EQ(MenuMain::healthHints().size(), 3u) << keep;
    }
}

TEST_F(MenuMainTest, OpeningBringsTheCameraHomeAndClosingLeavesThroughTheTop) {
    settle();
    ASSERT_TRUE(main->isCurrentMenu());
    main->OpenAvatarMenu();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("Avatar"));
    EXPECT_EQ(main->panel()->slideToPos, SlidePos::Top);  // came in from the bottom
    settle();
    GameObject* camera = world().find("Main Camera");
    EXPECT_EQ(camera->transform().position(), Vec3(10, -2, -10));

    main->toNextAnim = PanelAnim::Pop;
    menu("Avatar")->OpenPreviousMenu();  // going back to Main pops
    settle();
    EXPECT_EQ(camera->transform().position(), Vec3(0, 0, -10));
    EXPECT_EQ(camera->getComponent<Camera>()->orthographicSize, 5);
    EXPECT_TRUE(main->panel()->isInView());

    // Its own closing ignores the animation asked for: the panel pops out.
    main->CloseMenu(PanelAnim::Slide);
    EXPECT_EQ(main->panel()->panelAnim, PanelAnim::Pop);
    settle();
    EXPECT_FALSE(main->panel()->isInView());
}

TEST_F(MenuMainTest, WithoutAnAvatarMenuTheAvatarButtonDoesNothing) {
    settle();
    main->avatarMenu = nullptr;
    main->OpenAvatarMenu();
    EXPECT_TRUE(main->isCurrentMenu());
    EXPECT_TRUE(main->panel()->isReady());
}

TEST_F(MenuMainTest, TheBackKeyQuitsButNotWhenItOnlyEndedTheNameEdit) {
    releaseEscape();  // still sliding in
    EXPECT_FALSE(engine->quitRequested());
    settle();

    field->activate();
    frame();
    InputFrame press;
    press.pressKey(Key::Escape);
    frame(0.02, press);
    EXPECT_FALSE(field->isFocused());
    releaseEscape();
    EXPECT_FALSE(engine->quitRequested());

    releaseEscape();
    EXPECT_TRUE(engine->quitRequested());
}

// While the name is typed, Escape cancels the edit (nothing kept, nothing
// sent) and a phone's back button ends it keeping the name (registered and
// in the profile); neither quits, and the next back at the title does.
TEST_F(MenuMainTest, EscapeCancelsTheNameEditAndTheBackButtonKeepsIt) {
    struct Case {
        bool back;
        const char* name;  // the name afterwards
    } cases[] = {{false, "Pellam"}, {true, "Pellamx"}};
    settle();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.back ? "back" : "Escape");
        field->setText("Pellam");
        field->activate();
        InputFrame typing;
        typing.text = "x";
        frame(0.02, typing);
        ASSERT_EQ(field->text(), "Pellamx");
        InputFrame end;
        if (k.back) {
            end.backPressed = end.backReleased = true;
        } else {
            end.pressKey(Key::Escape);
        }
        frame(0.02, end);
        if (!k.back) releaseEscape();
        EXPECT_EQ(gm->username == "Pellamx", k.back) << "the name in use";
        EXPECT_FALSE(field->isFocused());
        EXPECT_EQ(field->text(), k.name);
        EXPECT_FALSE(engine->quitRequested());
        if (k.back) {
            EXPECT_EQ(PlayerProfile::Load().username, "Pellamx");
        }
        frame();
    }
    InputFrame back;
    back.backPressed = back.backReleased = true;
    frame(0.02, back);
    EXPECT_TRUE(engine->quitRequested());
}

}  // namespace
}  // namespace th::test

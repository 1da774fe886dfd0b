/*
 * Drives the main menu through its user name, its hints, its camera and the back key. Some tests
 * pass replies straight to the menu's Done methods, others type into the name field and let a
 * local server answer over HTTP. A name travels from the field to the game manager, the player
 * profile and the service, and the tests check that these agree after a success, a refusal or a
 * cancelled edit. The service client reads settings that outlive a test, so they are set before a
 * client is made and reset in TearDown. Slides and camera moves take time, so tests that depend on
 * them run `settle` first.
 */
#include "progress/MenuMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/net/LoopbackHttpServer.h"
#include "../service/ServiceTestSupport.h"
#include "../ui/MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/core/Settings.h"
#include "platform/net/DeviceId.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "progress/PlayerProfile.h"
#include "ui/MenuCamera.h"

namespace th::test {
namespace {

// The ids tie the name field and the answer box to the menu's fields in SetUp; the children
// "Message" and "Status" are found by name through `answerText`.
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

// Sets up a main menu that opens by itself, with two plain menus to leave for. No service address
// is set, so requests end with an absent reply unless a test calls `useService`.
class MenuMainTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        gm = world().create("GameManager")->addComponent<GameManager>();
        gm->mainMenuSceneIndex = -1;  // scenes made in code
        world().create("GameApi")->addComponent<GameApi>();
        // The avatar menu's camera position and zoom differ from the home view, (0, 0, -10) at
        // size 5, so a camera that fails to travel or to return shows up.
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
    void TearDown() override {
        MenuTest::TearDown();
        // Settings are shared by the whole process. Without the reset, the address set by
        // `useService` would carry over into the next test.
        Settings::reset();
    }
    void settle() {
        // 12 frames of 0.05 s make 0.6 s of game time, after which the slides and camera moves in
        // these tests have ended.
        for (int i = 0; i < 12; ++i) frame(0.05);
    }
    // Number of objects waiting for the request named `key`; a key that is not in the map counts
    // as none.
    std::size_t waiting(const char* key) const {
        const auto& w = GameApi::instance()->waitingObjects;
        auto it = w.find(key);
        return it == w.end() ? 0 : it->second.size();
    }
    UiText* answerText(const char* name) const { return menu_ui::textOf(answer, name); }
    /// A new game-service client (as at a new start) that talks to `baseUrl`.
    void useService(const std::string& baseUrl) {
        // The settings come first so that the new client starts with them, and the old client goes
        // before the new one is added, so that GameApi::instance() leads to the new one.
        Settings::set("service.baseUrl", baseUrl);
        Settings::set("service.cookie", "");  // the client's own value, which the service expects
        destroyImmediate(GameApi::instance()->gameObject());
        world().create("GameApi")->addComponent<GameApi>();
    }
    bool pumpUntil(const std::function<bool()>& condition) {
        // The full name is needed: this member hides the free function, and a plain call would
        // look no further than the class.
        return th::test::pumpUntil(
            condition, [this] { frame(); }, 10);
    }
    /// Types `text` into the name field as the player would.
    void type(const std::string& text) {
        InputFrame typing;
        typing.text = text;
        frame(0.02, typing);
    }
    void pressReturn() {
        InputFrame enter;
        enter.pressKey(Key::Return);
        frame(0.02, enter);
    }

    GameManager* gm = nullptr;
    MenuMain* main = nullptr;
    InputField* field = nullptr;
    GameObject* answer = nullptr;
};

TEST_F(MenuMainTest, TheNameIsLookedUpOnceAndAFoundNameReplacesTheDefault) {
    EXPECT_FALSE(answer->activeSelf());  // hidden from the start
    frame();
    EXPECT_TRUE(logged("request username not sent"));  // asked on the first frame
    // An attempt without a service address leaves a line in the log, so an unchanged count after
    // five more frames means that no second look-up was made.
    const std::size_t asked = logs.size();
    frames(5);
    EXPECT_EQ(logs.size(), asked);  // and only then

    const std::string before = gm->username;
    EXPECT_EQ(field->text(), before);  // the name in use until an answer comes
    // Emptied so that a refused reply which still wrote a name would show. The first one does
    // carry a name, but with "success": false it must not be used.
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
    // Switched on by hand, so that ending the edit with an empty field is seen to hide an answer
    // left from before.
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
    // The request is only queued here; the next frame ends it with an absent reply, and the name
    // stays in use all the same.
    EXPECT_EQ(waiting("postUsername"), 1u);
    frame();
    EXPECT_EQ(waiting("postUsername"), 0u);
    // The absent reply shows as a failure.
    EXPECT_TRUE(answer->activeSelf());
    EXPECT_EQ(answerText("Status")->text, "\u00d7");
    EXPECT_EQ(gm->username, "Ishmael");
}

TEST_F(MenuMainTest, TheAnswerToARegistrationShowsTheServicesMessage) {
    // The service's own message is shown wherever the body can be read, also with a 409. An absent
    // reply and an unreadable one get texts of the menu's own, and a 429 has a sentence added to
    // the service's message to say that the name will be sent again.
    const struct {
        const char* reply;
        long status;
        const char* message;
        const char* mark;
        Color colour;
    } cases[] = {
        {R"({"success": true, "message": "Welcome aboard"})", 200, "Welcome aboard", "\u2714", MenuMain::successColor},
        {R"({"success": false, "message": "Name taken"})", 409, "Name taken", "\u00d7", MenuMain::failureColor},
        {"", 0, MenuMain::noConnectionText, "\u00d7", MenuMain::failureColor},
        {"<html>", 200, MenuMain::badReplyText, "\u00d7", MenuMain::failureColor},
        {R"({"success": false, "message": "Too many posts."})", 429, "Too many posts. The name is sent again later.",
         "\u00d7", MenuMain::failureColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Hidden again before each reply, so that the check below proves that this reply brought
        // it up.
        answer->setActive(false);
        main->postUsernameDone(replyOf(c.reply, c.status));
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
    // An entry without a "body" still counts and becomes an empty hint, so three entries give
    // three hints.
    EXPECT_EQ(MenuMain::healthHints(), (std::vector<std::string>{"Aim ahead", "Crates help", ""}));
    // An empty list, a refusal, a missing "data" and text that is not JSON all leave the three
    // hints from above in place.
    for (const char* keep : {R"({"success": true, "data": []})", R"({"success": false, "data": [{"body": "No"}]})",
                             R"({"success": true})", "garbage"}) {
        main->getHintsDone(replyOf(keep));
        EXPECT_EQ(MenuMain::healthHints().size(), 3u) << keep;
    }
}

TEST_F(MenuMainTest, OpeningBringsTheCameraHomeAndClosingLeavesThroughTheTop) {
    // The menu opens by itself with a slide, which has to end before the test can leave it.
    settle();
    ASSERT_TRUE(main->isCurrentMenu());
    main->OpenAvatarMenu();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("Avatar"));
    EXPECT_EQ(main->panel()->slideToPos, SlidePos::Top);  // came in from the bottom
    settle();
    GameObject* camera = world().find("Main Camera");
    EXPECT_EQ(camera->transform().position(), Vec3(10, -2, -10));

    // Makes the return to the main menu a pop instead of a slide; the camera has to travel home
    // either way.
    main->toNextAnim = PanelAnim::Pop;
    menu("Avatar")->OpenPreviousMenu();  // going back to Main pops
    settle();
    EXPECT_EQ(camera->transform().position(), Vec3(0, 0, -10));
    EXPECT_EQ(camera->getComponent<Camera>()->orthographicSize, 5);
    EXPECT_TRUE(main->panel()->isInView());

    // Its own closing ignores the animation asked for: the panel pops out.
    main->CloseMenu(PanelAnim::Slide);
    // A slide was asked for and a pop is recorded, so CloseMenu does not use its argument here.
    EXPECT_EQ(main->panel()->panelAnim, PanelAnim::Pop);
    settle();
    EXPECT_FALSE(main->panel()->isInView());
}

TEST_F(MenuMainTest, WithoutAnAvatarMenuTheAvatarButtonDoesNothing) {
    settle();
    main->avatarMenu = nullptr;
    main->OpenAvatarMenu();
    EXPECT_TRUE(main->isCurrentMenu());
    // The panel must not have begun to leave: a menu that closed before finding that there is
    // nowhere to go would strand the player.
    EXPECT_TRUE(main->panel()->isReady());
}

TEST_F(MenuMainTest, TheBackKeyQuitsButNotWhenItOnlyEndedTheNameEdit) {
    // Quitting hangs on the release of the key, and a release during the opening slide is ignored.
    releaseEscape();  // still sliding in
    EXPECT_FALSE(engine->quitRequested());
    settle();

    field->activate();
    frame();
    InputFrame press;
    press.pressKey(Key::Escape);
    // The press ends the edit and the release comes in a later frame. That release belongs to the
    // same stroke and must not quit; only the next one does.
    frame(0.02, press);
    EXPECT_FALSE(field->isFocused());
    releaseEscape();
    EXPECT_FALSE(engine->quitRequested());

    releaseEscape();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(MenuMainTest, ANameReplyWhileThePlayerTypesNeverReplacesTheText) {
    // The look-up is slow: it answers while the player is typing.
    LoopbackHttpServer service([](const LoopbackHttpServer::Request& r) {
        // GET is the look-up of the name. Its reply is held back until release() is called, so
        // that it arrives in the middle of the typing; the POST is answered without a wait.
        if (r.method == "GET")
            return LoopbackHttpServer::Reply{200, R"({"success": true, "message": "", "data": "Marlowe"})", true};
        return LoopbackHttpServer::Reply{200, R"({"success": true, "message": "User name saved.", "data": "Zed"})"};
    });
    useService(service.url("/service"));
    // Waits until the look-up has reached the server, so that it is surely under way before the
    // typing begins.
    ASSERT_TRUE(pumpUntil([&] { return service.requestCount() == 1; }));
    field->activate();
    field->setText("");
    type("Zed");
    service.release();
    // Nothing waiting any more means that the late reply has been handled, so the checks below do
    // not simply run too early.
    ASSERT_TRUE(pumpUntil([&] { return waiting("getUsername") == 0; }));
    EXPECT_EQ(field->text(), "Zed");
    EXPECT_TRUE(field->isFocused());

    pressReturn();
    ASSERT_TRUE(pumpUntil([&] { return answer->activeSelf(); }));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The ampersands on both sides show that the name was sent whole as a form field, not as part
    // of a longer one.
    EXPECT_NE(requests[1].body.find("&username=Zed&"), std::string::npos) << requests[1].body;
    EXPECT_EQ(field->text(), "Zed");
    EXPECT_EQ(gm->username, "Zed");
    EXPECT_EQ(PlayerProfile::Load().username, "Zed");
    EXPECT_EQ(answerText("Status")->text, "\u2714");
}

TEST_F(MenuMainTest, ARefusedNameIsToldAndTheDeviceKeepsTheNameItHad) {
    service::test::TestDatabase db{service::test::EngineKind::Sqlite};
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    service::test::RunningService running(*storage);
    // Both names are registered before the client starts: "Ahab" belongs to another device, so it
    // can be refused, and "Ishmael" to this one, so the first look-up finds it.
    ASSERT_EQ(storage->registerName(service::test::device(77), "Android", *service::normaliseUsername("Ahab", nullptr)),
              service::StoreResult::Stored);
    ASSERT_EQ(storage->registerName(deviceIdentifier(), GameApi::getPlatform(),
                                    *service::normaliseUsername("Ishmael", nullptr)),
              service::StoreResult::Stored);
    useService(running.baseUrl());
    ASSERT_TRUE(pumpUntil([&] { return gm->username == "Ishmael"; }));
    EXPECT_EQ(field->text(), "Ishmael");

    // The first three break rules that the device checks by itself: too short at two letters, a
    // letter outside A-Z, and the default name in another case. Only the service can know that
    // "Ahab" is taken.
    const struct {
        const char* typed;
        bool toldAtOnce;  // the device knows the rules: nothing is sent
        const char* message;
    } cases[] = {
        {"Al", true, "A user name must be 3 to 16 characters long."},
        {"Jos\u00e9", true, "A user name may hold only letters A-Z, digits, spaces, '-', '_' and '.'."},
        {"pellam", true, "\"Pellam\" is the name of every new player: choose your own."},
        {"Ahab", false, "That user name is taken; choose another."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->activate();
        field->setText(c.typed);
        field->deactivate();
        // Checked before another frame runs, so an answer that shows already cannot have come from
        // the service. For "Ahab" it must be hidden, although the case before left it showing.
        EXPECT_EQ(answer->activeSelf(), c.toldAtOnce);
        ASSERT_TRUE(pumpUntil([&] { return answer->activeSelf(); }));
        EXPECT_EQ(answerText("Message")->text, c.message);
        EXPECT_EQ(answerText("Status")->text, "\u00d7");
        EXPECT_EQ(field->text(), c.typed) << "kept, so the player can change it";
        EXPECT_EQ(gm->username, "Ishmael");
        const PlayerProfile profile = PlayerProfile::Load();
        EXPECT_EQ(profile.username, "Ishmael");
        // A refused name must not stay pending either, or it would be sent again later.
        EXPECT_EQ(profile.pendingUsername, "");
        EXPECT_EQ(storage->lookupName(deviceIdentifier(), nullptr), "Ishmael");
    }

    // Another name goes through, spaces folded as the service stores it.
    field->activate();
    field->setText("  Queequeg   Jr ");
    field->deactivate();
    // This wait is meaningful only because ending the edit hides the answer to the last refused
    // name.
    ASSERT_TRUE(pumpUntil([&] { return answer->activeSelf(); }));
    EXPECT_EQ(answerText("Status")->text, "\u2714");
    // The profile and the name in use both take the folded form, without the outer spaces and with
    // a single one inside, and not the text as typed.
    EXPECT_EQ(PlayerProfile::Load().username, "Queequeg Jr");
    EXPECT_EQ(gm->username, "Queequeg Jr");
}

// While the name is typed, Escape cancels the edit (nothing kept, nothing
// sent) and a phone's back button ends it keeping the name (registered and
// in the profile); neither quits, and the next back at the title does.
TEST_F(MenuMainTest, EscapeCancelsTheNameEditAndTheBackButtonKeepsIt) {
    struct Case {
        bool back;
        const char* name;  // the name afterwards
    } cases[] = {{false, "Pellam"}, {true, "Pellamx"}};
    // Escape is tried first because the back button leaves "Pellamx" as the name in use; in the
    // other order the check of the name after Escape would fail.
    settle();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.back ? "back" : "Escape");
        // Set before the field is activated, since cancelling returns to the text that the edit
        // started from.
        field->setText("Pellam");
        field->activate();
        InputFrame typing;
        typing.text = "x";
        frame(0.02, typing);
        ASSERT_EQ(field->text(), "Pellamx");
        InputFrame end;
        if (k.back) {
            // A back button may be pressed and released within one frame, so the frame that ends
            // the edit also carries the release that would otherwise quit.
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
            EXPECT_EQ(PlayerProfile::Load().nameInUse(), "Pellamx") << "kept for the service";
        }
        frame();
    }
    InputFrame back;
    // The same input as in the loop, but with no edit open, so now it quits.
    back.backPressed = back.backReleased = true;
    frame(0.02, back);
    EXPECT_TRUE(engine->quitRequested());
}

}  // namespace
}  // namespace th::test

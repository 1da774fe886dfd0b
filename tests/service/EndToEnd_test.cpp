// The game's own client (GameApi, driven by engine frames) and its global
// scoreboard against the real service on SQLite: a newcomer looks up and
// registers a name, posts a finished game, and finds their row highlighted.
#include <gtest/gtest.h>

#include "../platform/net/LoopbackHttpServer.h"
#include "../ui/MenuTestSupport.h"
#include "ServiceTestSupport.h"
#include "level/GameManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/DeviceId.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "progress/MenuGlobalScoreboard.h"
#include "ui/Scaler.h"

namespace {

/// Keeps the user-name replies the main menu would receive.
class ServiceEndToEndWaiter : public th::Component {
public:
    // Both kinds of reply go into one list in order of arrival, so the test can wait for its size
    // to grow and read the newest by index.
    void getUsernameDone(const ApiResponse& r) { got.push_back(r); }
    void postUsernameDone(const ApiResponse& r) { got.push_back(r); }
    std::vector<ApiResponse> got;
};

}  // namespace

// GameApi is handed only this component's game object, so both handlers are registered under their
// string names.
TH_COMPONENT(ServiceEndToEndWaiter) {
    type.method("getUsernameDone", &ServiceEndToEndWaiter::getUsernameDone)
        .method("postUsernameDone", &ServiceEndToEndWaiter::postUsernameDone);
}

namespace th::test {
namespace {

using service::test::EngineKind;
using service::test::RunningService;
using service::test::TestDatabase;

// The order matters: texts() returns a row's values in this order, so index 0 is the name and the
// last is the final score.
const std::vector<const char*> kTexts{"Username", "Platform", "Accuracy", "Wave", "Time", "CollectiveScore"};

class ServiceEndToEndTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        storage = db.open();
        ASSERT_NE(storage, nullptr);
        // The service works on the storage by reference, so the storage must be open first. Its
        // base URL can be read only once it exists, and goes into the settings before the client
        // sends anything.
        service = std::make_unique<RunningService>(*storage);
        Settings::set("service.baseUrl", service->baseUrl());
        Settings::set("service.cookie", "");  // the client's own default must get through
        gm = world().create("GameManager")->addComponent<GameManager>();
        gm->mainMenuSceneIndex = -1;
        api = world().create("GameApi")->addComponent<GameApi>();
        waiter = world().create("MainMenu")->addComponent<ServiceEndToEndWaiter>();
        buildObjects({menuObject("World", "MenuGlobalScoreboard",
                                 {{"scoresList", rowRefs(3, "row")},
                                  {"loadingText", "#loading"},
                                  {"normalColors", {{0.1, 0.1, 0.1, 1}, {0.2, 0.2, 0.2, 1}}}},
                                 "Bottom", scoreRows(3, kTexts, "row", "loading"))});
        board = menu<MenuGlobalScoreboard>("World");
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override {
        // The service goes first, while the storage it refers to is still alive. The settings are
        // reset last so that this service's URL does not carry over into other tests.
        service.reset();
        MenuTest::TearDown();
        Settings::reset();
    }
    bool pumpUntil(const std::function<bool()>& condition) {
        // The qualified name is needed because this member hides the free function. A frame runs
        // between checks, and the result tells whether the condition was met, so callers assert
        // it.
        return th::test::pumpUntil(
            condition, [this] { frame(); }, 10);
    }
    std::vector<std::string> texts(int r) const {
        std::vector<std::string> out;
        for (const char* t : kTexts)
            out.push_back(menu_ui::textOf(world().find("World/Panel/Row" + std::to_string(r)), t)->text);
        return out;
    }
    // A row counts as highlighted when its Scaler is enabled.
    bool pulsing(int r) const {
        return world().find("World/Panel/Row" + std::to_string(r))->getComponent<Scaler>()->enabled();
    }

    // Members are destroyed in reverse order, so the service goes before the storage and the
    // storage before its database.
    TestDatabase db{EngineKind::Sqlite};
    std::unique_ptr<service::Storage> storage;
    std::unique_ptr<RunningService> service;
    GameManager* gm = nullptr;
    GameApi* api = nullptr;
    ServiceEndToEndWaiter* waiter = nullptr;
    MenuGlobalScoreboard* board = nullptr;
};

TEST_F(ServiceEndToEndTest, ANewcomerRegistersPostsAGameAndFindsTheirRowOnTheBoard) {
    // Somebody else is on the board already.
    auto other = service::normaliseUsername("Starbuck", nullptr).value();
    // Written straight to the storage, without the client, so the board has a row from another
    // device. Its 9000 points keep it above the 2700 posted later.
    ASSERT_EQ(storage->registerName(service::test::device(77), "Android", other), service::StoreResult::Stored);
    service::GamePost theirs = service::test::game(service::test::device(77), "Starbuck", 7, 9000);
    theirs.platform = "Android";
    ASSERT_EQ(storage->storeGame(theirs), service::StoreResult::Stored);

    // First run: no name is registered for this device yet.
    api->getUsername(waiter->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return waiter->got.size() == 1; }));
    // A reply that is not absent but has no success is the service's answer that no name was
    // found. An absent one would mean the request itself was not accepted.
    ASSERT_FALSE(waiter->got[0].absent) << "the service refused the client";
    EXPECT_FALSE(waiter->got[0].success);

    gm->username = "Ahab";
    api->postUsername(gm->username, waiter->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return waiter->got.size() == 2; }));
    EXPECT_TRUE(waiter->got[1].success) << waiter->got[1].message;
    // Reads the storage directly, so the name is shown to be kept under this device's identifier
    // and not merely reported as a success.
    EXPECT_EQ(storage->lookupName(deviceIdentifier(), nullptr), "Ahab");

    api->getUsername(waiter->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return waiter->got.size() == 3; }));
    auto looked = ApiGetUsername::FromJSON(waiter->got[2].getJson());
    ASSERT_TRUE(looked);
    EXPECT_TRUE(looked->success);
    EXPECT_EQ(looked->data, "Ahab");

    // The board opens and loads; then a game of open waters (build index 7)
    // is posted with the board waiting, which reloads it.
    board->OpenMenu(PanelAnim::Slide);
    ASSERT_TRUE(pumpUntil([&] { return texts(0)[0] == "Starbuck"; }));
    // The unused row is blank before the post, so the wait for "Ahab" below cannot be met by old
    // text.
    EXPECT_EQ(texts(1)[0], "");
    // The figures must agree with each other and with the row expected below: 2000 points plus a
    // bonus of 700 give 2700, and 30 hits from 40 taps give 75%.
    api->sendCorvaneGame(7, 2000, 5, 200, 40, 30, 700, 2700, board->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return texts(1)[0] == "Ahab"; }));
    EXPECT_EQ(texts(0), (std::vector<std::string>{"Starbuck", "Android", "75%", "5", "200", "9000"}));
    EXPECT_EQ(texts(1), (std::vector<std::string>{"Ahab", GameApi::getPlatform(), "75%", "5", "200", "2700"}));
    EXPECT_FALSE(pulsing(0));
    EXPECT_TRUE(pulsing(1)) << "the player's own row is highlighted";
    // One game was stored directly and one came through the client, so a third would mean the post
    // was stored twice.
    EXPECT_EQ(storage->counts()->games, 2);

    // Neither the service's log nor the game's may contain the protocol cookie. The check comes
    // last so that it covers the lookups, the registration, the post and the board's loads.
    for (const auto& line : service->logLines()) {
        EXPECT_EQ(line.find(service::kProtocolCookie), std::string::npos) << line;
    }
    for (const auto& line : logs) EXPECT_EQ(line.find(service::kProtocolCookie), std::string::npos) << line;
}

}  // namespace
}  // namespace th::test

/*
 * Runs the game's service client against loopback HTTP servers, and in two tests against the real
 * service on SQLite. The fixture gives each test its own save folder and cookie; makeApi sets the
 * address and creates the client, and pumpUntil runs frames until the expected reply or state is
 * there. A posted game goes through the outbox: it is kept in a file, sent one at a time in order,
 * and removed once it is taken or refused for good. The tests check what was sent, what the
 * waiting objects were told, what stays on disk and what is logged.
 */
#include "progress/GameApi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "../platform/core/CoreTestSupport.h"
#include "../platform/net/LoopbackHttpServer.h"
#include "../service/ServiceTestSupport.h"
#include "game/GameRecord.h"
#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/net/DeviceId.h"

namespace {

using th::test::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

/// Receives every reply message of the game service and keeps it.
class GameApiTestWaiter : public th::Component {
public:
    // A copy of the reply together with the name it was delivered under, so a test can tell which
    // message came as well as what it said.
    struct Got {
        std::string message;
        ApiResponse response;
    };
    void postUsernameDone(const ApiResponse& r) { got.push_back({api_reply::PostUsernameDone, r}); }
    void getUsernameDone(const ApiResponse& r) { got.push_back({api_reply::GetUsernameDone, r}); }
    void getHintsDone(const ApiResponse& r) { got.push_back({api_reply::GetHintsDone, r}); }
    void postCorvaneGameDone(const ApiResponse& r) { got.push_back({api_reply::PostCorvaneGameDone, r}); }
    void getGameDataDone(const ApiResponse& r) { got.push_back({api_reply::GetGameDataDone, r}); }
    std::vector<Got> got;
};

// Replies are addressed by name, so a method must be registered here under its api_reply constant
// to be told. An object without a matching method gets nothing but a log line, as the "NoReceiver"
// object below shows.
TH_COMPONENT(GameApiTestWaiter) {
    type.method(api_reply::PostUsernameDone, &GameApiTestWaiter::postUsernameDone)
        .method(api_reply::GetUsernameDone, &GameApiTestWaiter::getUsernameDone)
        .method(api_reply::GetHintsDone, &GameApiTestWaiter::getHintsDone)
        .method(api_reply::PostCorvaneGameDone, &GameApiTestWaiter::postCorvaneGameDone)
        .method(api_reply::GetGameDataDone, &GameApiTestWaiter::getGameDataDone);
}

constexpr const char* kCookie = "s3cret-cookie-value";
constexpr const char* kOk = R"({"success": true, "message": "ok"})";

class GameApiTest : public th::test::EngineTest {
protected:
    // The save folder is switched before a test can create a client, because a new client loads
    // the outbox file from it. Without this, games left by one test would be sent by the next.
    void SetUp() override {
        EngineTest::SetUp();
        oldSaveDir_ = th::persistentDataPath();
        saveDir_ = th::test::uniqueTempDir("tarnhold-gameapi-");
        th::setPersistentDataPath(saveDir_.string());
        th::Settings::set("service.cookie", kCookie);
    }
    void TearDown() override {
        // Searches the log of each fixture test for the cookie, whatever the test was about. It
        // runs before the engine goes down, and the settings, path and folder are put back after
        // that.
        for (const auto& line : logs) EXPECT_EQ(line.find(kCookie), std::string::npos) << "cookie logged: " << line;
        EngineTest::TearDown();
        th::Settings::reset();
        th::setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir_);
    }

    /// A game-service client whose base address is `baseUrl`.
    GameApi* makeApi(const std::string& baseUrl) {
        // The address is a setting, not an argument, so it has to be in place before the client
        // exists.
        th::Settings::set("service.baseUrl", baseUrl);
        auto* api = th::world().create("GameApi")->addComponent<GameApi>();
        // In seconds, and shorter than the 5 that pumpUntil allows, so a request that gets no
        // answer ends within the wait instead of failing it.
        api->requestTimeout = 2;
        return api;
    }
    GameApiTestWaiter* makeWaiter(const std::string& name) {
        return th::world().create(name)->addComponent<GameApiTestWaiter>();
    }
    /// Runs frames until `condition` holds (bounded by wall time).
    bool pumpUntil(const std::function<bool()>& condition, double seconds = 5) {
        // Replies reach the waiting objects as frames run, so sleeping would not do. The result is
        // false when the time runs out first, which is why callers assert it.
        return th::test::pumpUntil(
            condition, [this] { frame(); }, seconds);
    }
    /// Runs frames until no transfer is left.
    bool settle() {
        return pumpUntil([] { return th::HttpClient::current()->running() == 0; });
    }
    /// A game as the end of a level posts it.
    void sendGame(GameApi* api, th::GameObject* waiting = nullptr) {
        // In order: level, score, wave, seconds, taps, hits, bonus and final score. The numbers
        // have to agree, 2000 + 700 = 2700, because the real service takes this game too.
        api->sendCorvaneGame(7, 2000, 5, 200, 40, 30, 700, 2700, waiting);
    }
    std::filesystem::path outboxFile() const { return saveDir_ / GameOutbox::fileName; }
    /// The "game_id" a request's body carries.
    static std::string gameIdOf(const LoopbackHttpServer::Request& r) {
        // The 9 is the length of "&game_id=" and the 32 that of an id. The leading '&' keeps a
        // longer field name that ends in "game_id" from matching.
        const auto at = r.body.find("&game_id=");
        return at == std::string::npos ? "" : r.body.substr(at + 9, 32);
    }

private:
    std::string oldSaveDir_;
    std::filesystem::path saveDir_;
};

TEST_F(GameApiTest, AGameSentWhileTheServiceIsDownIsKeptAcrossARestartAndStoredOnce) {
    th::world().create("GameManager")->addComponent<GameManager>()->username = "Ahab";
    GameApi* api = makeApi("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusingPort()) + "/service");
    auto* board = makeWaiter("Board");
    sendGame(api, board->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return board->got.size() == 1; }));
    EXPECT_TRUE(board->got[0].response.absent);
    // Status 0 stands for no HTTP answer at all, as opposed to a reply with an error status.
    EXPECT_EQ(board->got[0].response.status, 0);
    ASSERT_EQ(api->outbox().games().size(), 1u);
    // Copied, since the client and its outbox are destroyed before the id is compared with the one
    // loaded at the next start.
    const std::string id = api->outbox().games()[0].gameId;
    EXPECT_TRUE(GameOutbox::validGameId(id)) << id;
    EXPECT_TRUE(logged("kept in the outbox (no answer)"));
    th::destroyImmediate(api->gameObject());  // the game is closed

    // The next start, with the service up.
    th::service::test::TestDatabase db{th::service::test::EngineKind::Sqlite};
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    th::service::test::RunningService service(*storage);
    th::Settings::set("service.cookie", "");
    api = makeApi(service.baseUrl());
    ASSERT_EQ(api->outbox().games().size(), 1u);
    EXPECT_EQ(api->outbox().games()[0].gameId, id);
    // No call is made here: a new client sends what it finds in its outbox by itself. Waiting for
    // sendingFromOutbox() to clear makes sure that the reply has been dealt with too.
    ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty() && !api->sendingFromOutbox(); }));
    // Gives a second send of the same game the chance to show up before the posts are counted.
    frames(5);
    EXPECT_EQ(storage->counts()->games, 1);
    EXPECT_FALSE(logged("refused game"));
    EXPECT_TRUE(GameOutbox::Load().empty()) << "the file is emptied too";
    std::size_t posts = 0;
    for (const auto& line : service.logLines()) posts += line.find("POST /service/corvaneGame") != std::string::npos;
    EXPECT_EQ(posts, 1u);
}

TEST_F(GameApiTest, NoAnswerForGoodKeepsTheGameAndItGoesAgainLaterWithTheSameId) {
    // None of these says that the game itself is wrong, so each must leave it in the outbox. The
    // bodies range from proper JSON to an HTML page, which shows that the status decides and not
    // the text.
    const std::vector<Reply> firstReplies = {
        {503, R"({"success": false, "message": "The service cannot reach its database; try again later."})"},
        {500, "<html>Server error</html>"},
        {429, R"({"success": false, "message": "Too many posts."})"},
        {408, R"({"success": false, "message": "Too slow."})"},
        {404, R"({"success": false, "message": "Unknown path."})"},
        {403, R"({"success": false, "message": "This client is not allowed."})"},
    };
    for (const Reply& first : firstReplies) {
        SCOPED_TRACE(first.status);
        std::atomic<int> served{0};
        LoopbackHttpServer server([&](const auto& r) {
            if (r.target != "/service/corvaneGame") return Reply{200, kOk};
            // The first two posts get the failure and the third is accepted. Other paths succeed
            // from the start, so the hints call below can show that the service is back.
            return ++served <= 2 ? first : Reply{200, kOk};
        });
        GameApi* api = makeApi(server.url("/service"));
        auto* board = makeWaiter("Board");
        sendGame(api, board->gameObject());
        ASSERT_TRUE(pumpUntil([&] { return board->got.size() == 1; }));
        EXPECT_EQ(board->got[0].response.status, first.status);
        EXPECT_EQ(api->outbox().games().size(), 1u);
        // Load reads the file afresh, so this checks the copy on disk, which a restart would find,
        // next to the one in memory.
        EXPECT_EQ(GameOutbox::Load().games().size(), 1u);
        EXPECT_NEAR(api->outboxRetryIn(), GameApi::retryFirstSeconds, 0.1);

        // Not before its wait; then again, waiting twice as long after the
        // second refusal.
        frames(10, 0.1);
        // Ten frames of 0.1 s have passed, one second in all, and the first wait is not over.
        EXPECT_EQ(served.load(), 1);
        // The server counts the post before the client has read the reply, so the count alone
        // would be too early: the new wait is set once the send has ended.
        ASSERT_TRUE(pumpUntil([&] { return served.load() == 2 && !api->sendingFromOutbox(); }));
        EXPECT_NEAR(api->outboxRetryIn(), 2 * GameApi::retryFirstSeconds, 0.1);
        EXPECT_EQ(api->outbox().games().size(), 1u);

        // Another call that succeeds ends the wait at once.
        api->getHints(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty(); }));
        EXPECT_EQ(served.load(), 3);
        const auto requests = server.requests();
        std::vector<std::string> ids;
        for (const auto& r : requests) {
            if (r.target == "/service/corvaneGame") ids.push_back(gameIdOf(r));
        }
        // Two refused posts and the accepted one. They carry the same id, so a repeat can be told
        // from a new game.
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(ids[0], ids[2]);
        ASSERT_TRUE(settle());
        // One client survives at a time, and a later copy removes itself. The old one must
        // therefore be gone before the next round calls makeApi.
        th::destroyImmediate(api->gameObject());
        th::destroyImmediate(board->gameObject());
    }
}

TEST_F(GameApiTest, ADefiniteRefusalDropsTheGameWithALogLine) {
    // Unlike the statuses of the test above, these mean that sending the same game again would not
    // help. The 413 counts as final here because the game has no record that could be left out.
    const std::vector<Reply> refusals = {
        {400, R"({"success": false, "message": "The final score is not score plus bonus."})"},
        {409, R"({"success": false, "message": "That user name is taken; choose another."})"},
        {413, "not json"},
    };
    for (const Reply& refusal : refusals) {
        SCOPED_TRACE(refusal.status);
        LoopbackHttpServer server([&](const auto&) { return refusal; });
        GameApi* api = makeApi(server.url("/service"));
        auto* board = makeWaiter("Board");
        // logged() looks through the lines gathered so far, so a line from the round before could
        // satisfy this round's checks.
        logs.clear();
        sendGame(api, board->gameObject());
        // Read at once: the game is in the outbox as soon as the call returns, and gone from it
        // after the refusal.
        const std::string id = api->outbox().games().at(0).gameId;
        ASSERT_TRUE(pumpUntil([&] { return board->got.size() == 1; }));
        EXPECT_TRUE(api->outbox().empty());
        EXPECT_TRUE(GameOutbox::Load().empty());
        EXPECT_TRUE(
            logged("game service refused game " + id + " for good (HTTP " + std::to_string(refusal.status) + ")"));
        if (refusal.status == 400) {
            EXPECT_TRUE(logged("The final score is not score plus bonus."));
        }
        frames(5, 1.0);
        EXPECT_EQ(server.requestCount(), 1u) << "never sent again";
        th::destroyImmediate(api->gameObject());
        th::destroyImmediate(board->gameObject());
    }
}

TEST_F(GameApiTest, OutboxGamesGoOneAtATimeOldestFirst) {
    // The third member holds the reply back until release(), which keeps the first game under way
    // while the other two wait.
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk, true}; });
    GameApi* api = makeApi(server.url("/service"));
    auto* board = makeWaiter("Board");
    sendGame(api, board->gameObject());
    sendGame(api);
    sendGame(api, board->gameObject());
    ASSERT_EQ(api->outbox().games().size(), 3u);
    std::vector<std::string> ids;
    for (const auto& g : api->outbox().games()) ids.push_back(g.gameId);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    // Twenty frames with a send still open: the second and third game must not overtake it or go
    // beside it.
    frames(20);
    EXPECT_EQ(server.requestCount(), 1u);
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty() && !api->sendingFromOutbox(); }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Arrival order equals the order of the calls, and each game goes out under the id it was
    // given when it was queued.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(gameIdOf(requests[i]), ids[i]) << i;
    // Both waits were answered by the first send that ended.
    ASSERT_EQ(board->got.size(), 2u);
    EXPECT_TRUE(board->got[0].response.success);
}

TEST_F(GameApiTest, ADamagedOutboxFileIsSetAsideAndTheGamesItHoldsStillGo) {
    const std::string good1 =
        R"({"device_uid":"0123456789abcdef0123456789abcdef","game_id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","level":"7"})";
    // The same shape as the first, but with "game_id" in the middle. Loading moves it to the end,
    // as the checks on fields.back() and on the posted body show.
    const std::string good2 =
        R"({"device_uid":"0123456789abcdef0123456789abcdef","level":"7","game_id":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})";
    {
        // The enclosing block closes the stream, so the whole file is written before the client
        // reads it. Two of the six lines are games. The others have a bad id, are no JSON, have a
        // number where "level" should be a string, or break off.
        std::ofstream out(outboxFile(), std::ios::binary);
        out << good1 << "\n"
            << R"({"device_uid":"0123", "game_id": "not an id"})"
            << "\n"
            << "\x01\x02{{{\n"
            << R"({"game_id":"cccccccccccccccccccccccccccccccc","level":7})"
            << "\n"
            << good2 << "\n"
            << R"({"game_id":"dddddddd)";  // cut off
    }
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk}; });
    GameApi* api = makeApi(server.url("/service"));
    EXPECT_TRUE(logged("4 of 6 lines are not games; 2 unsent games are kept"));
    // The damaged file is kept under a numbered name, so the second one at the end of this test
    // becomes ".damaged-2" and does not replace the first.
    EXPECT_TRUE(std::filesystem::exists(outboxFile().string() + ".damaged-1"));
    ASSERT_EQ(api->outbox().games().size(), 2u);
    EXPECT_EQ(api->outbox().games()[0].gameId, std::string(32, 'a'));
    EXPECT_EQ(api->outbox().games()[1].fields.back(),
              (std::pair<std::string, std::string>{"game_id", std::string(32, 'b')}));
    EXPECT_EQ(GameOutbox::Load().games().size(), 2u) << "written back without the damaged lines";
    ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty() && !api->sendingFromOutbox(); }));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].body,
              "device_uid=0123456789abcdef0123456789abcdef&level=7&game_id=" + std::string(32, 'b'));

    // Something that is not a file at all is set aside too, without waiting on it.
    std::filesystem::remove(outboxFile());
    // A directory under the outbox's name cannot be read as a file. Load has to move it away and
    // come back with an empty outbox.
    std::filesystem::create_directory(outboxFile());
    logs.clear();
    EXPECT_TRUE(GameOutbox::Load().empty());
    EXPECT_TRUE(logged("0 unsent games are kept"));
    EXPECT_TRUE(std::filesystem::exists(outboxFile().string() + ".damaged-2"));
}

TEST_F(GameApiTest, EachCallSendsItsFieldsAndHeadersAndDeliversItsReply) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk}; });
    GameApi* api = makeApi(server.url("/service/"));  // a trailing '/' is dropped
    auto* gm = th::world().create("GameManager")->addComponent<GameManager>();
    // The space and the '&' need encoding in a form body, giving "Ann+%26+Bo". sendCorvaneGame is
    // not passed a name, so its body shows that the name comes from the GameManager.
    gm->username = "Ann & Bo";
    auto* waiter = makeWaiter("Menu");
    const std::string id = th::deviceIdentifier();
    const std::string platform = GameApi::getPlatform();
#if defined(__linux__) && !defined(__ANDROID__)
    EXPECT_EQ(platform, "Linux");
#endif

    struct Case {
        std::function<void()> call;
        const char* method;
        std::string target;
        std::string body;  // a game's body is followed by its "game_id"
        const char* done;
    } cases[] = {
        {[&] { api->postUsername("Ann & Bo", waiter->gameObject()); }, "POST", "/service/username",
         "device_uid=" + id + "&username=Ann+%26+Bo&platform=" + platform + "&game_sid=tarnhold",
         api_reply::PostUsernameDone},
        {[&] { api->getUsername(waiter->gameObject()); }, "GET",
         "/service/username?device_uid=" + id + "&platform=" + platform + "&game_sid=tarnhold", "",
         api_reply::GetUsernameDone},
        {[&] { api->getHints(waiter->gameObject()); }, "GET",
         "/service/hints?platform=" + platform + "&game_sid=tarnhold", "", api_reply::GetHintsDone},
        {[&] { api->sendCorvaneGame(3, 2000, 5, 200, 40, 30, 1300, 3300, waiter->gameObject()); }, "POST",
         "/service/corvaneGame",
         "device_uid=" + id + "&username=Ann+%26+Bo&platform=" + platform +
             "&game_sid=tarnhold&mode=corvane&level=3&score=2000&wave=5&seconds=200&taps=40&hits=30&bonus=1300"
             "&final_score=3300",
         api_reply::PostCorvaneGameDone},
        {[&] { api->getGameData(waiter->gameObject()); }, "GET",
         "/service/gameData?platform=" + platform + "&game_sid=tarnhold&level=7&device_uid=" + id, "",
         api_reply::GetGameDataDone},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        c.call();
        // A caller may still be setting itself up when it makes the call, so the reply must come
        // in a later frame and not before the call returns.
        EXPECT_TRUE(waiter->got.size() == i) << c.done << ": no reply inside the call";
        ASSERT_TRUE(pumpUntil([&] { return waiter->got.size() == i + 1; })) << c.done;
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), i + 1);
        const auto& r = requests[i];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        if (r.target == "/service/corvaneGame") {
            const std::string tail = "&game_id=";
            // The id differs from run to run, so the body is compared up to "&game_id=" and the
            // rest is checked for its form. A body that is too short fails here, which keeps the
            // substr of the next check in range.
            ASSERT_EQ(r.body.substr(0, c.body.size() + tail.size()), c.body + tail);
            EXPECT_TRUE(GameOutbox::validGameId(r.body.substr(c.body.size() + tail.size()))) << r.body;
        } else {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.header("User-Agent"), "DefaultBrowser");
        EXPECT_EQ(r.header("Cookie"), kCookie);
        // The length is stated up front instead of the body going out in chunks; the POST check
        // below compares it with what arrived.
        EXPECT_FALSE(r.hasHeader("Transfer-Encoding"));
        if (r.method == "POST") {
            EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
        }

        const auto& got = waiter->got[i];
        EXPECT_EQ(got.message, c.done);
        EXPECT_FALSE(got.response.absent);
        EXPECT_TRUE(got.response.success);
        EXPECT_EQ(got.response.message, "ok");
        EXPECT_EQ(got.response.getJson(), kOk);
    }
    // The message after << is evaluated when the check fails and not otherwise, so front() is not
    // called on an empty list.
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(GameApiTest, AFinishedGameIsPostedFromThePlayersTally) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk}; });
    GameApi* api = makeApi(server.url("/service"));
    auto* settings = th::world().create("LevelSettings")->addComponent<LevelSettings>();
    auto* player = th::world().create("Player")->addComponent<PlayerController>();
    // The fractions show how each number is cut: 200.6 becomes 200, 2000.9 becomes 2000 and 3300.7
    // becomes 3300. The bonus of 1299 fits a difference taken before the cut, 3300.7 - 2000.9 =
    // 1299.8. The wave is posted one higher than the player holds it, 4 as 5.
    settings->levelTime = 200.6f;
    player->score = 2000.9f;
    player->final_score = 3300.7f;
    player->wave = 4;
    player->totalTaps = 40;
    player->totalHits = 30;
    auto* board = makeWaiter("Board");
    api->sendFinishedGame(*player, board->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return board->got.size() == 1; }));
    EXPECT_EQ(board->got[0].message, api_reply::PostCorvaneGameDone);
    const std::string body = server.requests().at(0).body;
    const std::string level = "level=" + std::to_string(th::world().activeSceneBuildIndex()) + "&";
    EXPECT_NE(body.find("&mode=corvane&" + level +
                        "score=2000&wave=5&seconds=200&taps=40&hits=30&bonus=1299&final_score=3300"),
              std::string::npos)
        << body;
}

TEST(GameApiWholeNumber, CutsTowardZeroAndNeverOverflows) {
    EXPECT_EQ(gameApiWholeNumber(3300.7f), 3300);
    EXPECT_EQ(gameApiWholeNumber(-12.9f), -12);
    // NaN has no whole part and gives 0, while values beyond int stop at its limits. A plain cast
    // would be undefined behaviour in both cases, so the conversion has to test for them first.
    EXPECT_EQ(gameApiWholeNumber(std::nanf("")), 0);
    EXPECT_EQ(gameApiWholeNumber(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(gameApiWholeNumber(-1e20f), std::numeric_limits<int>::min());
}

TEST_F(GameApiTest, WithoutTheSettingTheProtocolsCookieIsSentAndNeverLogged) {
    // The server echoes the cookie back in a reply that cannot be read, so
    // the client logs the reply: the cookie must not reach the log.
    LoopbackHttpServer server([](const auto& request) { return Reply{200, "not json " + request.header("Cookie")}; });
    th::Settings::set("service.cookie", "");
    GameApi* api = makeApi(server.url("/service"));
    api->getHints(nullptr);  // nobody waits: the request still goes
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests()[0].header("Cookie"), "FyjewYimvbh");
    EXPECT_EQ(gameApiCookie(), "FyjewYimvbh");
    // The cookie's place in the logged text is taken by "(cookie)", so the rest of an unreadable
    // reply can still be read in the log.
    EXPECT_TRUE(logged("game service reply text: \"not json (cookie)\""));
    // TearDown looks for the cookie that SetUp chose, so this test has to search for the one that
    // was sent here itself.
    for (const auto& line : logs) EXPECT_EQ(line.find("FyjewYimvbh"), std::string::npos) << line;
    // A reply with status 200 still counts as absent when its text cannot be read, and the call's
    // kind is free again afterwards.
    EXPECT_TRUE(api->response.absent);
    EXPECT_FALSE(api->callStatuses.at("getHints"));
}

TEST_F(GameApiTest, OnlyTheFirstRequestOfAKindHoldsLaterCallsOfThatKind) {
    std::atomic<int> served{0};
    // Each reply carries its number as the message, which shows whose answer a caller got. The
    // first is held until release(), so the second caller arrives while it is still out.
    LoopbackHttpServer server([&served](const auto&) {
        int n = ++served;
        return Reply{200, R"({"success": true, "message": ")" + std::to_string(n) + "\"}", n == 1};
    });
    GameApi* api = makeApi(server.url("/service"));
    auto* a = makeWaiter("A");
    auto* b = makeWaiter("B");

    // While the run's first board request is out, another caller joins it.
    api->getGameData(a->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    api->getGameData(b->gameObject());
    EXPECT_TRUE(api->callStatuses.at("getGameData"));
    frames(20);
    EXPECT_EQ(server.requestCount(), 1u);
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return a->got.size() == 1 && b->got.size() == 1; }));
    EXPECT_EQ(a->got[0].response.message, "1");
    EXPECT_EQ(b->got[0].response.message, "1");
    EXPECT_FALSE(api->callStatuses.at("getGameData"));
    // The list of waiting objects is dropped once they have been told; otherwise a later reply
    // would tell them again.
    EXPECT_EQ(api->waitingObjects.count("getGameData"), 0u);

    // After the first reply every call sends; the first completion answers
    // both callers, the second answers nobody but becomes `response`.
    api->getGameData(a->gameObject());
    api->getGameData(b->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 3; }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(a->got.size(), 2u);
    ASSERT_EQ(b->got.size(), 2u);
    // The two requests are open at the same time and may end in either order, so the test accepts
    // both and works out the other number from the one delivered.
    std::string first = a->got[1].response.message;
    EXPECT_EQ(b->got[1].response.message, first);
    EXPECT_TRUE(first == "2" || first == "3") << first;
    EXPECT_NE(api->response.message, first);
    EXPECT_EQ(api->response.message, first == "2" ? "3" : "2");
}

TEST_F(GameApiTest, EveryWaitingObjectIsServedInCallOrder) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk, true}; });
    GameApi* api = makeApi(server.url("/service"));
    auto* a = makeWaiter("A");
    auto* b = makeWaiter("B");
    th::GameObject* plain = th::world().create("NoReceiver");

    api->getHints(a->gameObject());
    // A call with nobody waiting joins the open request like the others and adds no one to the
    // list.
    api->getHints(nullptr);
    api->getHints(b->gameObject());
    api->getHints(plain);
    api->getHints(a->gameObject());  // listed twice, told twice
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    // destroy() takes effect in the frame that follows, so b is gone by the time the reply is let
    // out. The delivery has to pass over it and still reach the entries after it.
    th::world().destroy(b->gameObject());  // gone before its reply
    frame();
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return a->got.size() == 2; }));
    // Further frames, so that a third delivery to A would show in the count.
    frames(3);
    EXPECT_EQ(a->got.size(), 2u);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(logged("getHintsDone has no receiver on \"NoReceiver\""));
    EXPECT_EQ(api->waitingObjects.count("getHints"), 0u);
}

TEST_F(GameApiTest, RepliesThatCannotBeReadAreLoggedAndDeliveredAsAbsent) {
    std::atomic<int> pick{0};
    // Covers plain text, an empty body, JSON that is not an object, an error page, and a long
    // broken reply containing the cookie. That one stays last: the log is cleared at the start of
    // each round, so its lines are the ones TearDown still searches.
    const std::vector<Reply> replies = {
        {200, "not json"},
        {200, ""},
        {200, "[1, 2]"},
        {500, "<html>Server error</html>"},
        {200, std::string("{\"cookie\": \"") + kCookie + "\", " + std::string(3000, 'x')},
    };
    LoopbackHttpServer server([&](const auto&) { return replies[static_cast<std::size_t>(pick.load())]; });
    GameApi* api = makeApi(server.url("/service"));
    auto* w = makeWaiter("Menu");
    for (std::size_t i = 0; i < replies.size(); ++i) {
        pick = static_cast<int>(i);
        logs.clear();
        api->getUsername(w->gameObject());
        ASSERT_TRUE(pumpUntil([&] { return w->got.size() == i + 1; })) << i;
        const ApiResponse& r = w->got[i].response;
        EXPECT_TRUE(r.absent) << i;
        EXPECT_FALSE(r.success) << i;
        EXPECT_TRUE(r.getJson().empty()) << i;
        EXPECT_TRUE(api->response.absent);
        // One line gives the reason and one the text, and nothing else is logged for the reply.
        ASSERT_EQ(logs.size(), 2u) << i;
        EXPECT_NE(logs[0].find("game service reply unreadable: "), std::string::npos) << logs[0];
        EXPECT_NE(logs[1].find("game service reply text: "), std::string::npos) << logs[1];
        EXPECT_LT(logs[1].size(), 600u) << "a long reply is cut in the log";
        if (i == 0) {
            EXPECT_EQ(logs[1], "game service reply text: \"not json\"");
        }
    }

    // JSON of the wrong types is a reply nonetheless: only its members are missing.
    LoopbackHttpServer odd([](const auto&) { return Reply{200, R"({"success": "yes", "message": 5})"}; });
    th::destroyImmediate(api->gameObject());
    api = makeApi(odd.url("/service"));
    api->getUsername(w->gameObject());
    ASSERT_TRUE(pumpUntil([&] { return w->got.size() == replies.size() + 1; }));
    // The text is a JSON object, so the reply is present. "yes" is no boolean and 5 is no string,
    // so `success` stays false and `message` empty.
    EXPECT_FALSE(w->got.back().response.absent);
    EXPECT_FALSE(w->got.back().response.success);
    EXPECT_EQ(w->got.back().response.message, "");
}

TEST_F(GameApiTest, RequestsThatGetNoReplyEndAndFreeTheirKind) {
    LoopbackHttpServer silent([](const auto&) { return Reply{200, kOk, true}; });  // never answers
    struct Case {
        const char* what;
        std::string baseUrl;
        bool reachesServer;
        const char* warning;
    } cases[] = {
        {"server that never answers", silent.url("/service"), true, "request gameData failed: "},
        {"refused connection", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusingPort()) + "/service",
         false, "request gameData failed: "},
        {"plain http to another host", "http://service.tarnhold.example/service", false,
         "service.baseUrl must be an https:// address"},
    };
    auto* w = makeWaiter("Board");
    // Counts replies over all cases and rounds, because the same waiting object is used
    // throughout.
    std::size_t expected = 0;
    for (const auto& c : cases) {
        GameApi* api = makeApi(c.baseUrl);
        // The server that never answers is left through this timeout, twice, so a short one keeps
        // the test quick.
        api->requestTimeout = 0.3f;
        logs.clear();
        // Twice in a row: the first request ends, so the second is sent again.
        for (int round = 0; round < 2; ++round) {
            api->getGameData(w->gameObject());
            ++expected;
            ASSERT_TRUE(pumpUntil([&] { return w->got.size() == expected; })) << c.what;
            EXPECT_TRUE(w->got.back().response.absent) << c.what;
            EXPECT_FALSE(api->callStatuses.at("getGameData")) << c.what;
        }
        EXPECT_TRUE(logged(c.warning)) << c.what;
        // A failed transfer and an unreadable reply both arrive as absent; the log is where they
        // can be told apart.
        EXPECT_FALSE(logged("reply unreadable")) << c.what << ": a failed request has no reply to read";
        th::destroyImmediate(api->gameObject());
    }
    // Both come from the two rounds of the first case. The second case goes to another port, and
    // the third is turned down for its address.
    EXPECT_EQ(silent.requestCount(), 2u);
}

TEST_F(GameApiTest, DeactivationDuringTheFirstRequestFreesItsKind) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk, true}; });
    GameApi* api = makeApi(server.url("/service"));
    api->getHints(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    api->gameObject()->setActive(false);  // stops its routines
    // Checked before a frame runs: switching the object off frees the kind at once. If it stayed
    // marked as busy, later calls would wait for a request that no longer exists.
    EXPECT_FALSE(api->callStatuses.at("getHints"));
    frame();
    // The transfer itself is given up as well, by the next frame.
    EXPECT_EQ(th::HttpClient::current()->running(), 0u);
    api->gameObject()->setActive(true);
    api->getHints(nullptr);
    EXPECT_TRUE(pumpUntil([&] { return server.requestCount() == 2; }));
    server.release();
    EXPECT_TRUE(settle());
}

TEST_F(GameApiTest, OneInstanceSurvivesAndLaterCopiesGo) {
    GameApi* first = makeApi("https://service.tarnhold.example/service");
    GameApi* copy = makeApi("https://service.tarnhold.example/service");
    // Taken while the copy still exists. The Ref turns false when its object is destroyed, where a
    // plain pointer would be left dangling.
    th::Ref<th::GameObject> copyObject = copy->gameObject();
    EXPECT_EQ(GameApi::instance(), first);
    frame();
    EXPECT_FALSE(copyObject);
    // Living in this scene is what lets the client, and the games it has yet to send, outlast a
    // change of level.
    EXPECT_EQ(first->gameObject()->scene(), th::World::kDontDestroyScene);
    EXPECT_EQ(first->serviceUrl(), "https://service.tarnhold.example/service");
    th::destroyImmediate(first->gameObject());
    EXPECT_EQ(GameApi::instance(), nullptr);
}

TEST(GameApiAddress, HttpsOrThisMachineOnly) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://service.tarnhold.example/service", true},
        {"HTTPS://Service.example/service", true},
        {"http://127.0.0.1:8080/service", true},
        {"http://localhost/service", true},
        {"http://[::1]:80/service", true},
        {"http://user@127.0.0.1/service", true},
        {"http://service.tarnhold.example/service", false},
        {"http://127.0.0.1.example.com/service", false},
        {"http://127.0.0.1@example.com/service", false},
        {"http://localhost.example.com/", false},
        {"ftp://127.0.0.1/service", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(gameApiAddressAllowed(c.url), c.allowed) << c.url;
}

TEST(GameApiCallKey, MethodThenPathWithACapital) {
    // These keys index callStatuses and waitingObjects. The method is part of them, so posting a
    // user name and fetching one do not hold each other up.
    EXPECT_EQ(gameApiCallKey(th::HttpMethod::Post, "username"), "postUsername");
    EXPECT_EQ(gameApiCallKey(th::HttpMethod::Get, "username"), "getUsername");
    EXPECT_EQ(gameApiCallKey(th::HttpMethod::Post, "corvaneGame"), "postCorvaneGame");
    EXPECT_EQ(gameApiCallKey(th::HttpMethod::Get, "gameData"), "getGameData");
}

}  // namespace

namespace {

/// The value of `name` in a form-encoded body; nullopt when it is not there.
std::optional<std::string> formValue(const std::string& body, const std::string& name) {
    std::size_t at = 0;
    while (at <= body.size()) {
        // Without a further '&' the pair runs to the end of the body, and the next start then lies
        // past the end and stops the loop. An empty body is looked at once and gives nullopt.
        const std::size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        // The name has to start the pair and be followed by '=', so asking for "score" does not
        // find "final_score".
        if (pair.rfind(name + "=", 0) == 0) {
            std::string out;
            for (std::size_t i = name.size() + 1; i < pair.size(); ++i) {
                if (pair[i] == '%' && i + 2 < pair.size() + 1) {
                    out += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    // In a form body '+' means a space and a real plus arrives as "%2B". The
                    // difference matters for base64, whose alphabet contains '+'.
                    out += pair[i] == '+' ? ' ' : pair[i];
                }
            }
            return out;
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

TEST_F(GameApiTest, AFinishedGameCarriesTheLevelsRecordUnlessItWasDroppedOrNeverKept) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, kOk}; });
    GameApi* api = makeApi(server.url("/service"));
    auto* player = th::world().create("Player")->addComponent<PlayerController>();
    player->score = 120;
    player->final_score = 120;
    game::GameRecord& record = game::levelRecord();
    th::InputFrame tap;
    tap.mouseHeld[0] = true;
    tap.mousePosition = {100, 200};

    // Kept: the post's "record" is base64 of the gzip stream, the whole record.
    record.begin({.seed = 42, .scene = 2, .screenWidth = 540, .screenHeight = 960});
    // Every tenth frame holds the button and the others are empty, which makes 300 frames and,
    // with the header, the 301 lines counted below.
    for (int i = 0; i < 300; ++i) record.addFrame(i % 10 ? th::InputFrame{} : tap, 0.0165);
    api->sendFinishedGame(*player);
    EXPECT_FALSE(record.recording()) << "one game, one record";
    // Over the cap: the game goes without it.
    record.begin({.seed = 43, .scene = 2, .screenWidth = 540, .screenHeight = 960});
    // Set low enough to be passed within the loop. Positions and frame times change from frame to
    // frame, so the record compresses badly and soon outgrows it.
    record.setLimit(200);
    for (int i = 0; i < 20000 && record.recording(); ++i) {
        // The bound of 20000 keeps i * 104729 within int: the largest product is about 2.09
        // billion, and the limit about 2.15 billion.
        tap.mousePosition = {static_cast<float>(i * 7919 % 541), static_cast<float>(i * 104729 % 961)};
        record.addFrame(tap, 0.016 + 1e-7 * i);
    }
    EXPECT_TRUE(record.dropped());
    api->sendFinishedGame(*player);
    // No record at all (a level that never began one).
    api->sendFinishedGame(*player);
    // Games go one at a time in order, so request 0 is the game with its record, 1 the one whose
    // record was dropped, and 2 the one that had none.
    ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty() && !api->sendingFromOutbox(); }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::optional<std::string> sent = formValue(requests[0].body, "record");
    ASSERT_TRUE(sent) << requests[0].body;
    EXPECT_EQ(requests[0].body.rfind("&record="), requests[0].body.find("&record=")) << "one record field";
    EXPECT_LT(requests[0].body.find("&game_id="), requests[0].body.find("&record=")) << "after the game id";
    std::string gz, text;
    ASSERT_TRUE(game::base64Decode(*sent, gz)) << *sent;
    // The last argument caps the unpacked size, here at 1 MiB, far more than these 301 lines need.
    ASSERT_TRUE(game::gunzip(gz, text, 1 << 20));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 301) << "the header and every frame";
    EXPECT_EQ(nlohmann::json::parse(text.substr(0, text.find('\n')))["seed"], 42);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(formValue(requests[i].body, "record")) << i;
        EXPECT_TRUE(formValue(requests[i].body, "final_score")) << "the game itself still goes";
    }
}

TEST_F(GameApiTest, AServiceThatTakesNoRecordThisLargeGetsTheGameAgainAtOnceWithoutIt) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& r) {
        // Refuses a body for its record and accepts the same game without one, whatever the real
        // size.
        return r.body.find("&record=") != std::string::npos ? Reply{413, "Request too large."} : Reply{200, kOk};
    });
    GameApi* api = makeApi(server.url("/service"));
    auto* board = makeWaiter("Board");
    api->sendCorvaneGame(2, 100, 1, 30, 10, 5, 0, 100, board->gameObject(), game::base64Encode("a record"));
    const std::string id = api->outbox().games().at(0).gameId;
    // One reply in all: the 413 stays inside the client, which sends again before it tells anyone.
    ASSERT_TRUE(pumpUntil([&] { return board->got.size() == 1; }));
    EXPECT_TRUE(board->got[0].response.success) << "told of the send that took the game, not of the refusal";
    EXPECT_TRUE(api->outbox().empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(formValue(requests[0].body, "record"));
    EXPECT_FALSE(formValue(requests[1].body, "record"));
    EXPECT_EQ(gameIdOf(requests[1]), id) << "the same game";
    EXPECT_TRUE(logged("took no record with game " + id + " (HTTP 413)"));
}

TEST_F(GameApiTest, TheRealServiceTakesAGameWithItsRecordOrWithoutItWhenItsBodyLimitIsSmaller) {
    th::service::test::TestDatabase db{th::service::test::EngineKind::Sqlite};
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    th::Settings::set("service.cookie", "");
    th::world().create("GameManager")->addComponent<GameManager>()->username = "Ahab";
    struct Case {
        std::size_t maxBody;
        bool recordTaken;
    };
    int stored = 0;
    // The first limit, 1 MiB, has room for the game and its record. The second, 2048 bytes, has
    // room for the game but not for this record, so the same post ends both ways.
    for (const Case c : {Case{1u << 20, true}, Case{2048, false}}) {
        SCOPED_TRACE(c.maxBody);
        th::service::ServiceConfig config;
        config.maxBodyBytes = c.maxBody;
        th::service::test::RunningService service(*storage, config);
        GameApi* api = makeApi(service.baseUrl());
        game::GameRecord& record = game::levelRecord();
        record.begin({.seed = 9, .scene = 2, .screenWidth = 540, .screenHeight = 960});
        th::InputFrame in;
        for (int i = 0; i < 3000; ++i) {
            // Held for 3 frames of every 40, at places and frame times that vary, so that the
            // record stays larger than the small limit even when compressed.
            in.mouseHeld[0] = i % 40 < 3;
            in.mousePosition = {static_cast<float>(i * 7 % 540), static_cast<float>(i * 13 % 960)};
            record.addFrame(in, 0.0165 + 0.0005 * (i % 3));
        }
        // Closes the record before it is read. complete() confirms that it was kept whole, so a
        // post without a record can only be due to the service's limit.
        record.finish();
        ASSERT_TRUE(record.complete());
        logs.clear();
        // The game of the first test above, as a level's end posts it, with its record.
        api->sendCorvaneGame(7, 2000, 5, 200, 40, 30, 700, 2700, nullptr, game::base64Encode(record.compressed()));
        ASSERT_TRUE(pumpUntil([&] { return api->outbox().empty() && !api->sendingFromOutbox(); }));
        // Both rounds use the same storage, so the total goes from 1 to 2: the second game is
        // stored although its record was not taken.
        EXPECT_EQ(storage->counts()->games, ++stored) << "the game is stored";
        EXPECT_EQ(logged("took no record with game"), !c.recordTaken);
        std::size_t taken = 0;
        for (const auto& line : service.logLines())
            taken += line.find("POST /service/corvaneGame 200") != std::string::npos;
        // The service is new in each round, so its log holds this round's posts. A refused first
        // post has another status and is not counted.
        EXPECT_EQ(taken, 1u);
        th::destroyImmediate(api->gameObject());
    }
}

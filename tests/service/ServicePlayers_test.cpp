// Whose games the board shows, over HTTP on SQLite: a game belongs to the
// device that posts it, a device without a name shows under the default
// name, nobody may register that name, a retried game is stored once, and
// the board marks the asking device's own rows.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServiceTestSupport.h"
#include "TestHttpClient.h"
#include "service/ServiceOptions.h"

namespace th::service::test {
namespace {

using Json = nlohmann::json;

class ServicePlayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = db.open();
        ASSERT_NE(storage, nullptr);
        ServiceConfig c;
        c.devicePostsPerMinute = c.addressPostsPerMinute = 0;
        c.defaultName = "Pellam";
        service = std::make_unique<RunningService>(*storage, c);
        client = std::make_unique<TestHttpClient>("127.0.0.1", service->port());
        client->setTimeout(std::chrono::seconds(5));
    }
    /// The reply's JSON, with its status in `status`.
    Json call(const std::string& method, const std::string& path, const FormFields& fields, int* status = nullptr) {
        std::string form;
        for (const auto& [n, v] : fields) {
            form += (form.empty() ? "" : "&") + urlEncode(n) + "=" + urlEncode(v);
        }
        const Headers cookie = {{"Cookie", std::string(kProtocolCookie)}};
        auto r = method == "GET" ? client->get("/service/" + path + "?" + form, cookie)
                                 : client->post("/service/" + path, cookie, form, "application/x-www-form-urlencoded");
        if (!r) {
            ADD_FAILURE() << "no reply: " << client->lastError();
            return Json();
        }
        if (status) *status = r->status;
        return Json::parse(r->body, nullptr, false);
    }
    Json registerName(int d, const std::string& name, int* status = nullptr) {
        return call("POST", "username",
                    {{"device_uid", device(d)}, {"username", name}, {"platform", "Linux"}, {"game_sid", "tarnhold"}},
                    status);
    }
    Json postGame(int d, const std::string& name, int score, const std::string& gameId = "", int* status = nullptr) {
        FormFields f = gameFields(device(d), name, 7, score, 700);
        if (!gameId.empty()) f.emplace_back("game_id", gameId);
        return call("POST", "corvaneGame", f, status);
    }
    /// The open-waters board as "name:final score", marked "*" where the
    /// row is the asking device's own ("" when no device asks).
    std::vector<std::string> board(std::optional<int> asking = std::nullopt) {
        FormFields f = {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}};
        if (asking) f.emplace_back("device_uid", device(*asking));
        Json j = call("GET", "gameData", f);
        std::vector<std::string> out;
        for (const Json& row : j["data"]) {
            std::string mark = !row.contains("mine") ? "" : row["mine"].get<bool>() ? "*" : "-";
            out.push_back(row["username"].get<std::string>() + ":" + std::to_string(row["final_score"].get<int>()) +
                          mark);
        }
        return out;
    }

    TestDatabase db{EngineKind::Sqlite};
    std::unique_ptr<Storage> storage;
    std::unique_ptr<RunningService> service;
    std::unique_ptr<TestHttpClient> client;
};

TEST_F(ServicePlayersTest, AGameIsTheDevicesAndShowsUnderItsNameOrTheDefaultOne) {
    ASSERT_TRUE(registerName(1, "Ahab")["success"]);
    // Device 2 posts under Ahab's name, and device 3 under the default one:
    // both are stored as their own and shown under the default name.
    int status = 0;
    EXPECT_TRUE(postGame(2, "Ahab", 3000, "", &status)["success"]);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(postGame(3, "Pellam", 2000)["success"]);
    EXPECT_TRUE(postGame(1, "Somebody", 1000)["success"]);
    EXPECT_EQ(board(), (std::vector<std::string>{"Pellam:3700", "Pellam:2700", "Ahab:1700"}));
    // Each device sees only its own rows marked, also among the default names.
    EXPECT_EQ(board(2), (std::vector<std::string>{"Pellam:3700*", "Pellam:2700-", "Ahab:1700-"}));
    EXPECT_EQ(board(1), (std::vector<std::string>{"Pellam:3700-", "Pellam:2700-", "Ahab:1700*"}));
    // Naming device 2 renames its rows.
    ASSERT_TRUE(registerName(2, "Pip")["success"]);
    EXPECT_EQ(board(2), (std::vector<std::string>{"Pip:3700*", "Pellam:2700-", "Ahab:1700-"}));
    Json j = call("GET", "gameData",
                  {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}, {"device_uid", "../etc"}}, &status);
    EXPECT_EQ(status, 400);
    EXPECT_FALSE(j["success"]);
}

TEST_F(ServicePlayersTest, NobodyMayRegisterTheDefaultName) {
    for (const char* name : {"Pellam", "pellam", "  PELLAM "}) {
        int status = 0;
        Json j = registerName(1, name, &status);
        EXPECT_EQ(status, 400) << name;
        EXPECT_FALSE(j["success"]) << name;
        EXPECT_NE(j["message"].get<std::string>().find("of your own"), std::string::npos) << j.dump();
    }
    EXPECT_EQ(storage->counts()->users, 0);
    EXPECT_TRUE(registerName(1, "Pellamy")["success"]) << "only that name";
}

TEST_F(ServicePlayersTest, ARetriedGameIsAnsweredAsTheFirstAndStoredOnce) {
    const std::string id = "3f2a9c1e-77b4-4a0e-9d51-0c6b2e8f4a10";
    for (int attempt = 0; attempt < 3; ++attempt) {
        int status = 0;
        Json j = postGame(1, "Ahab", 2000, id, &status);
        EXPECT_EQ(status, 200) << attempt;
        EXPECT_TRUE(j["success"]) << attempt;
        EXPECT_EQ(j["message"], "Game saved.") << attempt;
    }
    EXPECT_EQ(storage->counts()->games, 1);
    EXPECT_TRUE(postGame(2, "Pip", 2000, id)["success"]) << "another device's game of the same identifier";
    EXPECT_TRUE(postGame(1, "Ahab", 2000)["success"]);
    EXPECT_TRUE(postGame(1, "Ahab", 2000)["success"]);
    EXPECT_EQ(storage->counts()->games, 4) << "games without an identifier are each stored";
}

TEST(ServicePlayersOptions, TheDefaultNameIsASettingThatMustBeAValidName) {
    std::string error;
    EXPECT_EQ(parseServiceOptions({}, &error)->config.defaultName, "Pellam");
    EXPECT_EQ(parseServiceOptions({"--default-name", "Nemo"}, &error)->config.defaultName, "Nemo");
    EXPECT_EQ(parseServiceOptions({"--timeout", "2"}, &error)->storage.timeoutMillis, 1600)
        << "a database call gives up within the request's time";
    for (const char* bad : {"Al", "Jos\xc3\xa9", " Nemo", ""}) {
        EXPECT_FALSE(parseServiceOptions({"--default-name", bad}, &error)) << bad;
        EXPECT_NE(error.find("--default-name"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace th::service::test

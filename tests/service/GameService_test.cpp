// The service over HTTP on a free loopback port, on SQLite: the calls the
// game makes, and a table of bad requests that must each get a JSON refusal,
// store nothing and leave the server answering.
#include "service/GameService.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "ServiceTestSupport.h"
#include "TestHttpClient.h"

namespace th::service::test {
namespace {

using Json = nlohmann::json;

// Joins the pairs into one form body or query string, in the order given. Both halves go through
// urlEncode, so an '&' or a newline inside a value stays part of that value. Duplicate names are
// kept, and an empty list gives an empty string. To send a malformed body, a test appends the raw
// text after the call, as in form(...) + "&junk".
std::string form(const FormFields& fields) {
    std::string out;
    for (const auto& [n, v] : fields) {
        // Each pair adds at least its '=', so out is empty only before the first pair, and the
        // separator never leads or trails.
        if (!out.empty()) out += '&';
        out += urlEncode(n) + "=" + urlEncode(v);
    }
    return out;
}

/// A plain TCP connection to the service, whose reads give up after
/// `waitSeconds`; -1 when it cannot connect.
int connectRaw(int port, int waitSeconds) {
    // The caller owns the descriptor that comes back and has to close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With SO_RCVTIMEO set, a recv that runs out of time returns -1, while a connection closed by
    // the service returns 0. The time-out tests rest on telling these two apart.
    timeval wait{waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        // The socket is already closed here, so a caller that gets -1 has nothing to release.
        return -1;
    }
    return fd;
}

/// Sends `raw` as it stands and returns what came back (for requests no
/// HTTP client would send).
std::string sendRaw(int port, const std::string& raw) {
    int fd = connectRaw(port, 8);  // an oversized body is refused after the read time-out
    // Stays empty when the connection fails or nothing arrives, so a caller's check on the status
    // line then fails and no separate error path is needed.
    std::string got;
    if (fd >= 0) {
        ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
        // The connection may stay open: read one whole reply.
        char buf[4096];
        // A reply may come in several pieces. The loop ends on a close, on an error or time-out,
        // or once the announced length has arrived.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            got.append(buf, static_cast<std::size_t>(n));
            auto end = got.find("\r\n\r\n");
            // The name is matched in exactly this spelling. Without the header the reply is never
            // seen as whole, and the loop reads until the close or the time-out.
            auto length = got.find("Content-Length: ");
            // The blank line takes 4 bytes and "Content-Length: " is 16 characters long. With the
            // blank line at offset 120 and a length of 11, the reply is whole at 120 + 4 + 11 =
            // 135 bytes. Waiting for the blank line first means the digits that stoul reads are
            // not cut off.
            if (end != std::string::npos && length != std::string::npos &&
                got.size() >= end + 4 + std::stoul(got.substr(length + 16))) {
                break;
            }
        }
        ::close(fd);
    }
    return got;
}

// Gives each test a new database, a running service on it and a client for that service. Derived
// fixtures change only config(). The post and get helpers both end in read, so a call made through
// them also checks the reply's shape and content type.
class GameServiceTest : public ::testing::Test {
protected:
    /// The service's settings: no rate limits here (their test sets its own).
    virtual ServiceConfig config() {
        ServiceConfig c;
        // The tests post from the one loopback address, in one case 80 games within moments, so a
        // smaller limit would turn good posts into refusals.
        c.devicePostsPerMinute = c.addressPostsPerMinute = 0;
        return c;
    }
    // Runs after construction, so the virtual config() reaches the derived fixture's version.
    // Called from this class's constructor, it would give the base settings.
    void SetUp() override {
        storage = db.open();
        ASSERT_NE(storage, nullptr);
        service = std::make_unique<RunningService>(*storage, config());
        client = std::make_unique<TestHttpClient>("127.0.0.1", service->port());
    }
    void TearDown() override {
        // Runs after each test of this fixture and of those derived from it. A test that sends
        // device(1) in a query therefore also checks that the log leaves the query out, with no
        // line of its own for it.
        for (const auto& line : service->logLines()) {
            EXPECT_EQ(line.find(kProtocolCookie), std::string::npos) << "cookie logged: " << line;
            EXPECT_EQ(line.find(device(1)), std::string::npos) << "query logged: " << line;
        }
    }
    Headers cookie() const { return {{"Cookie", std::string(kProtocolCookie)}}; }
    /// The reply's JSON; a failure when it is not a {success, message, data} object.
    Json post(const std::string& path, const FormFields& fields, int* status = nullptr) {
        auto r = client->post("/service/" + path, cookie(), form(fields), "application/x-www-form-urlencoded");
        return read(r, status);
    }
    // The fields travel in the query here and in the body in post. In both, path is relative to
    // /service/, so /health has to be asked through client directly.
    Json get(const std::string& path, const FormFields& fields, int* status = nullptr) {
        auto r = client->get("/service/" + path + "?" + form(fields), cookie());
        return read(r, status);
    }
    Json read(const std::optional<TestReply>& r, int* status) {
        // Without a reply *status keeps the value the caller gave it, which is why callers start
        // it at 0, a number no HTTP reply carries.
        if (!r) {
            ADD_FAILURE() << "no reply: " << client->lastError();
            return Json();
        }
        if (status) *status = r->status;
        // The last argument turns exceptions off. A body that is not JSON becomes a discarded
        // value, is_object() is false for it, and the && below stops before it looks up a key.
        Json j = Json::parse(r->body, nullptr, false);
        // data may be a string, an array or an object depending on the call, so only its presence
        // is checked.
        EXPECT_TRUE(j.is_object() && j["success"].is_boolean() && j["message"].is_string() && j.contains("data"))
            << r->body;
        EXPECT_EQ(r->header("Content-Type"), "application/json");
        return j;
    }
    FormFields caller(int d) const {
        return {{"device_uid", device(d)}, {"platform", "Linux"}, {"game_sid", "tarnhold"}};
    }
    FormFields named(int d, const std::string& name) const {
        auto f = caller(d);
        // Position 1 puts username between device_uid and platform. The caller's list is a copy,
        // so the insertion touches nothing shared.
        f.insert(f.begin() + 1, {"username", name});
        return f;
    }

    // Members are destroyed in reverse order: client, service, storage, database. The service
    // works on *storage, so storage has to be declared before it.
    TestDatabase db{EngineKind::Sqlite};
    std::unique_ptr<Storage> storage;
    std::unique_ptr<RunningService> service;
    std::unique_ptr<TestHttpClient> client;
};

TEST_F(GameServiceTest, TheGamesCallsAnswerInTheShapesItReads) {
    // A device that has no name yet gets success false with an empty string as data, not null and
    // not a missing field.
    Json j = get("username", caller(1));
    EXPECT_FALSE(j["success"]);
    EXPECT_EQ(j["data"], "");

    // The refusal is for the apostrophe. The leading blanks are no reason for one, as the next
    // post shows.
    j = post("username", named(1, "  Cap'n"));
    EXPECT_FALSE(j["success"]) << "the alphabet is checked";
    // Blanks at both ends are dropped and inner runs shrink to one, so 18 characters come in and
    // the 13 of "Ahab the Bold" are stored. The reply carries the stored form, and a later read
    // returns the same.
    j = post("username", named(1, "  Ahab  the  Bold "));
    EXPECT_TRUE(j["success"]);
    EXPECT_EQ(j["data"], "Ahab the Bold");
    EXPECT_EQ(get("username", caller(1))["data"], "Ahab the Bold");
    // Device 2 asks for device 1's name in other letter case. Names are compared without regard to
    // case, so this is a conflict, 409, and not a malformed request.
    int status = 0;
    j = post("username", named(2, "ahab THE bold"), &status);
    EXPECT_FALSE(j["success"]);
    EXPECT_EQ(status, 409);
    EXPECT_NE(j["message"].get<std::string>().find("taken"), std::string::npos);

    j = get("hints", {{"platform", "Linux"}, {"game_sid", "tarnhold"}});
    EXPECT_TRUE(j["success"]);
    EXPECT_EQ(j["data"], Json::parse(R"([{"body": "Aim low."}])"));

    // Score 2000 and bonus 700 make the final_score of 2700 that the board shows below.
    EXPECT_TRUE(post("corvaneGame", gameFields(device(1), "Ahab the Bold", 7, 2000, 700))["success"]);
    j = get("gameData", {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}});
    EXPECT_TRUE(j["success"]);
    // The whole array is compared, so an extra key in a row fails the test as surely as a wrong
    // value. The request names no device, so the row carries no "mine" mark.
    EXPECT_EQ(j["data"], Json::parse(R"([{"username": "Ahab the Bold", "platform": "Linux", "hits": 30, "taps": 40,
                                          "wave": 5, "seconds": 200, "final_score": 2700, "verified": false}])"));
    // Sent without a cookie: /health answers callers that the service's own paths would refuse.
    EXPECT_EQ(client->get("/health")->status, 200);
}

TEST_F(GameServiceTest, BadRequestsAreRefusedInJsonStoreNothingAndTheServerGoesOn) {
    // Puts exactly one user in the database, so the count of 1 checked after each case shows both
    // that nothing was added and that nothing was lost. Device 9 appears in none of the cases.
    ASSERT_TRUE(post("username", named(9, "Owner"))["success"]);
    // Returns a changed copy and leaves the base list alone, so calls can be nested to change
    // several fields, as the forged score does. A name that is not in the list yet is appended.
    auto fieldsWith = [](FormFields f, const std::string& name, const std::string& value) {
        bool found = false;
        for (auto& [n, v] : f) {
            if (n == name) v = value, found = true;
        }
        if (!found) f.emplace_back(name, value);
        return f;
    };
    auto without = [](FormFields f, const std::string& name) {
        std::erase_if(f, [&](const auto& p) { return p.first == name; });
        return f;
    };
    // The starting point of the game cases: score 2000, bonus 700, final score 2700, 30 hits, 40
    // taps, 200 seconds. It is accepted at the end of the test, so a refusal in between comes from
    // what the case changed.
    const FormFields good = gameFields(device(1), "Ahab", 7, 2000, 700);
    // The padding alone is as long as the limit, so together with the game's own fields the body
    // is over it whatever the limit is.
    const std::string big(ServiceConfig{}.maxBodyBytes, 'a');
    // One request and the status it must get. The GET rows carry their fields in path and leave
    // contentType and body empty, since only the POST branch below sends those two.
    struct Case {
        const char* what;
        std::string method, path, contentType, body;
        Headers headers;
        int status;
    };
    const Headers ok = cookie();
    const std::string gameBody = form(good);
    const std::string formType = "application/x-www-form-urlencoded";
    // Most rows break one rule. With taps at 40, 41 hits are too many; 90000 seconds exceed the
    // 86400 of a day; 2702 is not 2000 + 700. The forged score keeps its sum right, 2147483647 +
    // 0, so the sum check alone cannot refuse it. The name with a NUL is built with its length of
    // 5, as a plain literal would end at the NUL and send only "Ah".
    const Case cases[] = {
        {"bad escape", "POST", "/service/username", formType, "device_uid=%zz&username=Ahab", ok, 400},
        {"field without =", "POST", "/service/username", formType, form(named(1, "Ahab")) + "&junk", ok, 400},
        {"field twice", "POST", "/service/username", formType, form(named(1, "Ahab")) + "&username=Pip", ok, 400},
        {"huge body", "POST", "/service/corvaneGame", formType, gameBody + "&pad=" + big, ok, 413},
        {"unknown path", "GET", "/service/nothing", "", "", ok, 404},
        {"outside /service", "GET", "/etc/passwd", "", "", ok, 404},
        {"dot segments", "GET", "/service/../service/hints?platform=Linux&game_sid=tarnhold", "", "", ok, 404},
        {"wrong method", "GET", "/service/corvaneGame?" + gameBody, "", "", ok, 405},
        {"JSON body", "POST", "/service/corvaneGame", "application/json", R"({"level": 7})", ok, 415},
        {"SQL in a name", "POST", "/service/username", formType, form(named(1, "x'); DROP TABLE users;--")), ok, 400},
        {"NUL in a name", "POST", "/service/username", formType, form(named(1, std::string("Ah\0ab", 5))), ok, 400},
        {"newline in a name", "POST", "/service/username", formType, form(named(1, "Ah\nab")), ok, 400},
        {"bytes that are not UTF-8", "POST", "/service/username", formType, "username=%FF%FE&" + form(caller(1)), ok,
         400},
        {"name too long", "POST", "/service/username", formType, form(named(1, std::string(17, 'a'))), ok, 400},
        {"name too short", "POST", "/service/username", formType, form(named(1, "  ab ")), ok, 400},
        {"bad device", "POST", "/service/username", formType,
         form(fieldsWith(named(1, "Ahab"), "device_uid", "../../etc")), ok, 400},
        {"other game", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "game_sid", "other")), ok, 400},
        {"other mode", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "mode", "tarnhold")), ok, 400},
        {"unknown level", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "level", "99")), ok, 400},
        {"level as a word", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "level", "seven")), ok,
         400},
        {"negative score", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "score", "-5")), ok, 400},
        {"fraction", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "taps", "40.5")), ok, 400},
        {"past 32 bits", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "bonus", "99999999999")), ok,
         400},
        {"final score off", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "final_score", "2702")), ok,
         400},
        {"more hits than taps", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "hits", "41")), ok,
         400},
        {"a day and more", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "seconds", "90000")), ok,
         400},
        {"taps past any cannon", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "taps", "100000")), ok,
         400},
        {"missing final score", "POST", "/service/corvaneGame", formType, form(without(good, "final_score")), ok, 400},
        {"missing device", "POST", "/service/corvaneGame", formType, form(without(good, "device_uid")), ok, 400},
        {"board without level", "GET", "/service/gameData?platform=Linux&game_sid=tarnhold", "", "", ok, 400},
        {"forged score", "POST", "/service/corvaneGame", formType,
         form(fieldsWith(fieldsWith(fieldsWith(good, "score", "2147483647"), "bonus", "0"), "final_score",
                         "2147483647")),
         ok, 400},
        {"bad game id", "POST", "/service/corvaneGame", formType, form(fieldsWith(good, "game_id", "short")), ok, 400},
        // The board of level 7 is in the cache (read below): its checks still hold.
        {"board of another game", "GET", "/service/gameData?platform=Linux&game_sid=other&level=7", "", "", ok, 400},
        {"board, bad platform", "GET", "/service/gameData?platform=L%21&game_sid=tarnhold&level=7", "", "", ok, 400},
        {"board, no cookie", "GET", "/service/gameData?platform=Linux&game_sid=tarnhold&level=7", "", "", {}, 403},
        {"no cookie", "POST", "/service/corvaneGame", formType, gameBody, {}, 403},
        {"wrong cookie", "POST", "/service/corvaneGame", formType, gameBody, {{"Cookie", "FyjewYimvbX"}}, 403},
        {"two cookies",
         "POST",
         "/service/corvaneGame",
         formType,
         gameBody,
         {{"Cookie", std::string(kProtocolCookie)}, {"Cookie", "x"}},
         403},
    };
    // This read has to come before the loop, or the board rows would not meet a cached board. It
    // succeeds although no game is stored: an empty board is an answer, not a failure.
    ASSERT_TRUE(get("gameData", {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}})["success"]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r =
            c.method == "GET" ? client->get(c.path, c.headers) : client->post(c.path, c.headers, c.body, c.contentType);
        int status = 0;
        // read also checks the object's shape and the content type, so a refusal in plain text or
        // HTML fails here even with the right status.
        Json j = read(r, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(j["success"], false);
        EXPECT_FALSE(j["message"].get<std::string>().empty());
        // The counts come straight from the storage and not through the service. They are read
        // after each case, so a stored row is reported under the trace of the request that caused
        // it.
        EXPECT_EQ(storage->counts()->games, 0);
        EXPECT_EQ(storage->counts()->users, 1);
        // Fatal on purpose: with the server gone, the remaining cases would only repeat the same
        // failure.
        ASSERT_EQ(client->get("/health")->status, 200) << "the server stopped answering";
    }
    // Requests no HTTP client would make.
    for (const char* raw : {"GARBAGE\r\n\r\n", "GET /service/hints HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
                            "POST /service/username HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n"}) {
        SCOPED_TRACE(raw);
        std::string reply = sendRaw(service->port(), raw);
        // rfind with position 0 looks at the start only, so this is a "starts with" test. The
        // digit 4 alone accepts each 4xx status, as these three requests need not get the same
        // one.
        EXPECT_EQ(reply.rfind("HTTP/1.1 4", 0), 0u) << reply;
        EXPECT_NE(reply.find("\"success\":false"), std::string::npos) << reply;
    }
    EXPECT_EQ(storage->counts()->games, 0);
    // The same device and name were in the refused posts, so this also shows that a refusal leaves
    // nothing behind that blocks them.
    EXPECT_TRUE(post("corvaneGame", good)["success"]) << "a good post after all that is stored";
    EXPECT_EQ(storage->counts()->games, 1);
}

TEST_F(GameServiceTest, EveryPlayerSeesTheirOwnGameOnTheBoardRightAfterPosting) {
    // Players post and then look, many at once: board reads are shared, but
    // none may answer from a read that began before the player's game was in.
    std::vector<std::thread> players;
    // The threads only count, and the checks are made once, after the joins.
    std::atomic<int> missing{0}, failed{0};
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // counters are shared by reference.
        players.emplace_back([&, t] {
            TestHttpClient c("127.0.0.1", service->port());
            for (int i = 0; i < 10; ++i) {  // 80 players in all: everyone fits on the board
                // Thread 0 uses devices 0 to 9, thread 7 uses 700 to 709, so no two posts share a
                // device. They do share the name "Pellam", so a row is recognised by its "mine"
                // mark and not by its name.
                const int d = t * 100 + i;
                // The post's reply is in before the board is asked for, so the game is already
                // stored when the read starts.
                auto p = c.post("/service/corvaneGame", cookie(), form(gameFields(device(d), "Pellam", 7, d, 0)),
                                "application/x-www-form-urlencoded");
                // Asked by the device, the board marks its rows: one must be there.
                auto b = c.get("/service/gameData?platform=Linux&game_sid=tarnhold&level=7&device_uid=" + device(d),
                               cookie());
                if (!p || p->status != 200 || !b || b->status != 200) {
                    ++failed;
                    // A failed call says nothing about the board's contents, so it is kept out of
                    // missing.
                    continue;
                }
                if (b->body.find("\"mine\":true") == std::string::npos) ++missing;
            }
        });
    }
    for (auto& p : players) p.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(missing, 0) << "a board came back without the game its player had just posted";
}

class GameServiceLimitTest : public GameServiceTest {
protected:
    // Starts from a plain ServiceConfig and not from the base fixture's, so the limit per address
    // keeps its default while the limit per device is 5.
    ServiceConfig config() override {
        ServiceConfig c;
        c.devicePostsPerMinute = 5;
        return c;
    }
};

TEST_F(GameServiceLimitTest, PostingTooFastIsRefusedPerDeviceAndPerAddress) {
    // Uses up the whole budget of 5. The score changes with each post, so the games are not copies
    // of one another.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(post("corvaneGame", gameFields(device(1), "Ahab", 7, i, 0))["success"]) << i;
    int status = 0;
    Json j = post("corvaneGame", gameFields(device(1), "Ahab", 7, 9, 0), &status);
    EXPECT_FALSE(j["success"]);
    EXPECT_EQ(status, 429);
    // The name itself is valid. It is refused because device 1 has nothing left, so games and
    // names draw on one count.
    EXPECT_FALSE(post("username", named(1, "Pip"))["success"]) << "name posts share the device's budget";
    EXPECT_EQ(storage->counts()->games, 5);
    // Another device is not held back by the first one.
    EXPECT_TRUE(post("corvaneGame", gameFields(device(2), "Pip", 7, 9, 0))["success"]);
    // Reads are not limited.
    EXPECT_TRUE(get("gameData", {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}})["success"]);

    // Per address: behind a trusted proxy each client address has its own budget.
    ServiceConfig config;
    // This second service runs on the same storage but has its own settings and port, so the posts
    // above do not count against it.
    config.addressPostsPerMinute = 2;
    // The test's client connects from loopback, which makes it the proxy whose X-Forwarded-For the
    // service accepts.
    config.trustedProxies = {"127.0.0.1"};
    RunningService behindProxy(*storage, config);
    TestHttpClient lb("127.0.0.1", behindProxy.port());
    auto postFrom = [&](const std::string& address, int d) {
        // The client's address is the last entry, the one a proxy appends; what stands before it
        // came with the request. If the first entry counted, all four posts would share one budget
        // and the fourth would get 429 instead of 200.
        Headers h = {{"Cookie", std::string(kProtocolCookie)}, {"X-Forwarded-For", "10.9.9.9, " + address}};
        // Each call uses another device, so the 429 below can only come from the budget per
        // address.
        auto r = lb.post("/service/corvaneGame", h, form(gameFields(device(d), "P" + std::to_string(d) + "p", 7, 1, 0)),
                         "application/x-www-form-urlencoded");
        // 0 stands for no reply, so a lost connection shows as a wrong status in the comparison.
        return r ? r->status : 0;
    };
    // The budget is 2: two posts pass, the third from the same address is refused, and one from
    // another address passes.
    EXPECT_EQ(postFrom("198.51.100.1", 10), 200);
    EXPECT_EQ(postFrom("198.51.100.1", 11), 200);
    EXPECT_EQ(postFrom("198.51.100.1", 12), 429);
    EXPECT_EQ(postFrom("198.51.100.2", 13), 200);
    // The line is written once the reply has gone, so it may come a moment later.
    bool logged = false;
    // Gives up after 200 rounds of 10 ms, about two seconds, and leaves the loop as soon as the
    // line is there.
    for (int tries = 0; !logged && tries < 200; ++tries) {
        for (const auto& line : behindProxy.logLines())
            logged = logged || line.find(" 198.51.100.2 POST /service/corvaneGame 200 ") != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logged) << "the log names the client, not the proxy";
}

/// A web page's copy of the game: its page comes from another origin, and it
/// sends the cookie in kCookieHeader (browsers keep Cookie to themselves).
class GameServiceWebTest : public GameServiceTest {
protected:
    ServiceConfig config() override {
        // Builds on the base settings, so rate limits stay off while many requests come from one
        // address.
        ServiceConfig c = GameServiceTest::config();
        c.allowedOrigins = {"https://play.example.org"};
        return c;
    }
};

TEST_F(GameServiceWebTest, AllowedPagesGetCorsAndTheCookieHeaderIsCheckedLikeCookie) {
    const std::string right(kProtocolCookie);
    const std::string hints = "/service/hints?" + form(caller(1));
    // Two separate checks show in the rows: where the page comes from, and the cookie. An allowed
    // page without a cookie gets 403 but keeps its Allow-Origin header, since a browser would
    // otherwise hide the refusal from the page. Loopback pages pass on whatever port the row
    // names, without being in allowedOrigins. The host has to match as a whole, so a name that
    // merely begins with an allowed one is refused. When both cookie headers are sent, both must
    // be right.
    struct Case {
        const char* name;
        const char* method;
        Headers headers;
        int status;
        const char* allowOrigin;  // the Access-Control-Allow-Origin expected ("" = none)
    } cases[] = {
        {"allowed page, cookie header",
         "GET",
         {{"Origin", "https://play.example.org"}, {kCookieHeader, right}},
         200,
         "https://play.example.org"},
        {"loopback page",
         "GET",
         {{"Origin", "http://127.0.0.1:18851"}, {kCookieHeader, right}},
         200,
         "http://127.0.0.1:18851"},
        {"localhost page",
         "GET",
         {{"Origin", "http://localhost:8080"}, {kCookieHeader, right}},
         200,
         "http://localhost:8080"},
        {"other page", "GET", {{"Origin", "https://evil.example"}, {kCookieHeader, right}}, 403, ""},
        {"look-alike page",
         "GET",
         {{"Origin", "https://play.example.org.evil.example"}, {kCookieHeader, right}},
         403,
         ""},
        {"loopback-named host", "GET", {{"Origin", "http://127.0.0.1.evil.example"}, {kCookieHeader, right}}, 403, ""},
        {"opaque page", "GET", {{"Origin", "null"}, {kCookieHeader, right}}, 403, ""},
        {"allowed page, no cookie", "GET", {{"Origin", "https://play.example.org"}}, 403, "https://play.example.org"},
        {"cookie header, no page", "GET", {{kCookieHeader, right}}, 200, ""},
        {"cookie header wrong", "GET", {{kCookieHeader, "FyjewYimvbX"}}, 403, ""},
        {"cookie header empty", "GET", {{kCookieHeader, ""}}, 403, ""},
        {"two cookie headers", "GET", {{kCookieHeader, right}, {kCookieHeader, right}}, 403, ""},
        {"cookie header right, Cookie wrong", "GET", {{kCookieHeader, right}, {"Cookie", "x"}}, 403, ""},
        {"Cookie right, cookie header wrong", "GET", {{"Cookie", right}, {kCookieHeader, "x"}}, 403, ""},
        {"preflight, allowed page",
         "OPTIONS",
         {{"Origin", "https://play.example.org"},
          {"Access-Control-Request-Method", "POST"},
          {"Access-Control-Request-Headers", "x-tarnhold-cookie"}},
         204,
         "https://play.example.org"},
        {"preflight, other page",
         "OPTIONS",
         {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}},
         403,
         ""},
        {"OPTIONS without a page", "OPTIONS", {}, 405, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = client->send(c.method, hints, c.headers);
        ASSERT_TRUE(r) << client->lastError();
        EXPECT_EQ(r->status, c.status) << r->body;
        // An absent header reads as an empty string, so a row with "" checks that no origin is let
        // in.
        EXPECT_EQ(r->header("Access-Control-Allow-Origin"), c.allowOrigin);
        // A 204 has no body to parse. What counts in a preflight is the list of methods and
        // headers the browser may then use.
        if (c.status == 204) {
            EXPECT_EQ(r->header("Access-Control-Allow-Methods"), "GET, POST");
            std::string allowed = r->header("Access-Control-Allow-Headers");
            EXPECT_NE(allowed.find(kCookieHeader), std::string::npos) << allowed;
            EXPECT_NE(allowed.find("Content-Type"), std::string::npos) << allowed;
        } else {
            Json j = Json::parse(r->body, nullptr, false);
            EXPECT_EQ(j.value("success", false), c.status == 200) << r->body;
        }
    }
    // A post from an allowed page stores, like the native game's.
    Headers page = {{"Origin", "https://play.example.org"}, {kCookieHeader, right}};
    auto r = client->post("/service/username", page, form(named(2, "Webber")), "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    // Read back with the plain Cookie header: a name stored from a page is the same name the
    // native game sees.
    EXPECT_EQ(get("username", caller(2))["data"], "Webber");
}

class GameServiceTimeoutTest : public GameServiceTest {
protected:
    ServiceConfig config() override {
        ServiceConfig c = GameServiceTest::config();
        // Short enough to wait for in a test, and far below the 10 seconds the raw connections
        // allow.
        c.timeoutSeconds = 1;
        return c;
    }
};

TEST_F(GameServiceTimeoutTest, ClientsThatStopSendingAreCutOffWhileOthersAreServed) {
    const std::string body = form(gameFields(device(1), "Ahab", 7, 2000, 0));
    // Ends after a header line and without the blank line, so each use can add its own
    // Content-Length before it closes the headers.
    const std::string head =
        "POST /service/corvaneGame HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(kProtocolCookie) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // Three points at which a client can stop: within the headers, within the body, and before the
    // first byte. The second announces the full body size but sends only 20 bytes of it.
    const std::string stalls[] = {
        "GET /service/hints?platform=Linux&game_sid=tarnhold HTTP/1.1\r\nHost: x\r\n",              // headers never end
        head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 20),  // body stops
        "",  // connects and never sends
    };
    int fds[std::size(stalls)];
    // All connections are opened before one is waited for, so they stall at the same time and the
    // health check below runs beside them.
    for (std::size_t i = 0; i < std::size(stalls); ++i) {
        fds[i] = connectRaw(service->port(), 10);  // ten times the service's time-out
        ASSERT_GE(fds[i], 0);
        ::send(fds[i], stalls[i].data(), stalls[i].size(), MSG_NOSIGNAL);
    }
    EXPECT_EQ(client->get("/health")->status, 200) << "stalled clients hold nobody else up";
    for (std::size_t i = 0; i < std::size(stalls); ++i) {
        SCOPED_TRACE(i);
        // The service closes the connection (perhaps after a refusal); a
        // read that times out here means it kept waiting.
        char buf[4096];
        ssize_t n;
        // Reads past a refusal, if one comes, to the end of the stream. Afterwards n is 0 for a
        // close and -1 when the 10 seconds ran out.
        while ((n = ::recv(fds[i], buf, sizeof buf, 0)) > 0) {}
        EXPECT_EQ(n, 0) << "the connection was still open after 10 s";
        ::close(fds[i]);
    }
    EXPECT_EQ(storage->counts()->games, 0) << "half a game is not a game";
}

/// Everything a raw connection receives until the service closes it; `closed`
/// false when it was still open after the guard of connectRaw.
std::string readUntilClosed(int fd, bool* closed) {
    std::string got;
    char buf[4096];
    // A reset counts as closed too: the kernel may send one instead of a normal end when the
    // service closes with unread bytes waiting. A read that runs out of time gives another errno
    // and leaves closed false. The descriptor stays open for the caller to close.
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<std::size_t>(n));
    *closed = n == 0 || (n < 0 && errno == ECONNRESET);
    return got;
}

/// Sends a request one byte at a time, far slower than any time-out, and
/// keeps what comes back, until the service closes the connection (or a
/// guard of 10 s passes).
class Trickler {
public:
    explicit Trickler(int port) : fd_(connectRaw(port, 10)) {
        // Started in the body, when the other members are ready for the thread to use. The thread
        // keeps this, so the object must stay where it is; the test holds it through a unique_ptr.
        thread_ = std::thread([this] {
            // The headers never end. At one byte per 50 ms only about 20 bytes are out when a
            // one-second time-out passes, not even the whole request line. Since each gap is much
            // shorter than the time-out, only a limit on the request as a whole cuts this client
            // off.
            const std::string request = "GET /service/hints?platform=Linux&game_sid=tarnhold HTTP/1.1\r\nHost: x\r\n" +
                                        std::string(100000, 'a');
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            char buf[4096];
            for (std::size_t i = 0; i < request.size() && std::chrono::steady_clock::now() < until; ++i) {
                // Read before sending on: bytes sent after the reply could
                // make the kernel reset the connection and drop the reply.
                ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
                // A result of -1 usually means that nothing has arrived yet, so sending goes on. A
                // 0 is the service's close.
                if (n > 0) reply_.append(buf, static_cast<std::size_t>(n));
                if (n == 0 || !reply_.empty()) break;
                // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                // otherwise SIGPIPE would end the test program.
                if (::send(fd_, &request[i], 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            closed_ = false;
            // From here the reads block, up to the 10 seconds of connectRaw. A close already seen
            // in the loop shows again as 0, so closed_ comes out right on either way out of it.
            ssize_t n;
            while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) reply_.append(buf, static_cast<std::size_t>(n));
            closed_ = n == 0 || (n < 0 && errno == ECONNRESET);
        });
    }
    // The join has to come before the close, as the thread still uses fd_. Destroying a
    // std::thread that is still joinable would end the program, which matters when a test stops
    // early without calling finish.
    ~Trickler() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    /// Waits for the end; what came back, and whether the service closed the connection.
    std::string finish(bool* closed) {
        // The join makes it right to read closed_ and reply_ without a lock, as the thread no
        // longer writes them. Call finish once only: a second join on the same thread throws.
        thread_.join();
        *closed = closed_;
        return reply_;
    }

private:
    int fd_;
    // Belongs to the thread until it has been joined.
    std::string reply_;
    bool closed_ = false;
    std::thread thread_;
};

TEST_F(GameServiceTimeoutTest, TricklingClientsAreCutOffAtTheTimeOutWhileOthersAreAnswered) {
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < 16; ++i) {  // twice the service's threads
        tricklers.push_back(std::make_unique<Trickler>(service->port()));
        ASSERT_GE(tricklers.back()->fd(), 0);
    }
    // Each probe opens a new connection, so it has to be accepted and answered while the tricklers
    // hold theirs.
    for (int i = 0; i < 8; ++i) {
        TestHttpClient probe("127.0.0.1", service->port());
        auto r = probe.get("/health");
        ASSERT_TRUE(r) << probe.lastError();
        EXPECT_EQ(r->status, 200);
    }
    EXPECT_TRUE(get("hints", {{"platform", "Linux"}, {"game_sid", "tarnhold"}})["success"]);
    for (auto& t : tricklers) {
        bool closed = false;
        std::string reply = t->finish(&closed);
        EXPECT_TRUE(closed) << "a trickling client was still connected after 10 s";
        // Being cut off is not enough: the client has to receive the 408 and its JSON body before
        // the connection ends.
        EXPECT_EQ(reply.rfind("HTTP/1.1 408 ", 0), 0u) << reply;
        EXPECT_NE(reply.find("\"success\":false"), std::string::npos) << reply;
    }
}

/// A service whose time-out is far longer than the tests' guards: whatever
/// is answered within a guard was answered without waiting for it.
class GameServiceLongTimeoutTest : public GameServiceTest {
protected:
    ServiceConfig config() override {
        ServiceConfig c = GameServiceTest::config();
        c.timeoutSeconds = 60;
        return c;
    }
};

TEST_F(GameServiceLongTimeoutTest, IdleKeptAliveConnectionsHoldNobodyUp) {
    std::vector<std::unique_ptr<TestHttpClient>> idle;
    for (int i = 0; i < 80; ++i) {  // ten times the service's threads
        idle.push_back(std::make_unique<TestHttpClient>("127.0.0.1", service->port()));
        // A full request and reply first, so the connection is an established one that was kept,
        // not one still waiting to be accepted.
        auto r = idle.back()->get("/health");
        ASSERT_TRUE(r) << idle.back()->lastError();
        // An empty value means the reply did not announce a close, so the connection stays open
        // while the vector holds the client.
        EXPECT_EQ(r->header("Connection"), "") << "kept alive";
    }
    TestHttpClient newcomer("127.0.0.1", service->port());
    // Well under the service's 60 seconds, so a request that had to wait for an idle connection to
    // expire fails here instead of passing late.
    newcomer.setTimeout(std::chrono::seconds(10));
    auto r = newcomer.post("/service/corvaneGame", cookie(), form(gameFields(device(1), "Ahab", 7, 2000, 0)),
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << "a new player waited behind idle connections: " << newcomer.lastError();
    EXPECT_EQ(r->status, 200) << r->body;
    for (auto& c : idle) EXPECT_EQ(c->get("/health")->status, 200) << "the idle ones are still served";
}

TEST_F(GameServiceLongTimeoutTest, RefusalsThatNeedNoBodyComeAtOnceAndCloseTheConnection) {
    // Each line has 51 bytes plus the digits of its number, so none is longer than 54, yet
    // together they make 21490 bytes. The row that uses them therefore is not refused for a single
    // long line, as the row with 17000 bytes in one header is.
    std::string manyLines;
    for (int i = 0; i < 400; ++i) manyLines += "X-Line-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
    const std::string post =
        "POST /service/corvaneGame HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(kProtocolCookie) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // The first four rows carry no cookie and still expect 405 or 404, so path and method are
    // judged before the cookie. The row over the limit sends no byte of its body: the announced
    // length alone decides. Two lengths that differ, or a length together with chunked encoding,
    // leave the end of the body unclear and get 400.
    struct Case {
        const char* what;
        std::string raw;  // never a whole request: the body or the headers' end is missing
        int status;
    } cases[] = {
        {"PUT", "PUT /service/corvaneGame HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", 405},
        {"DELETE", "DELETE /service/username HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n", 405},
        {"POST to a read", "POST /service/hints HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", 405},
        {"unknown path", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", 404},
        {"body over the limit",
         post + "Content-Length: " + std::to_string(ServiceConfig{}.maxBodyBytes + 1) + "\r\n\r\n", 413},
        {"Content-Length twice, differing", post + "Content-Length: 10\r\nContent-Length: 12\r\n\r\n", 400},
        {"Content-Length list, differing", post + "Content-Length: 10, 12\r\n\r\n", 400},
        {"Content-Length and chunked", post + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"one huge header", "GET /service/hints HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(17000, 'a'), 431},
        {"many header lines", "GET /service/hints HTTP/1.1\r\nHost: x\r\n" + manyLines, 431},
    };
    ASSERT_TRUE(get("gameData", {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}})["success"]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each row, since the refusal ends the one it came on.
        int fd = connectRaw(service->port(), 10);
        ASSERT_GE(fd, 0);
        ::send(fd, c.raw.data(), c.raw.size(), MSG_NOSIGNAL);
        // With a service time-out of 60 seconds and a guard of 10, closed can only be true if the
        // service ended the connection without waiting for the rest.
        bool closed = false;
        std::string reply = readUntilClosed(fd, &closed);
        ::close(fd);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << reply.substr(0, 200);
        EXPECT_NE(reply.find("\"success\":false"), std::string::npos) << reply.substr(0, 200);
        EXPECT_TRUE(closed) << "the connection stayed open";
    }
    // Agreeing duplicates are one length.
    std::string body = form(gameFields(device(1), "Ahab", 7, 2000, 0));
    std::string same = post + "Content-Length: " + std::to_string(body.size()) +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // sendRaw returns as soon as one whole reply is in, so it does not matter that this connection
    // may be kept alive.
    EXPECT_EQ(sendRaw(service->port(), same).rfind("HTTP/1.1 200 ", 0), 0u);
    // Only the post with agreeing lengths was stored; the ten refused requests left nothing.
    EXPECT_EQ(storage->counts()->games, 1);
}

TEST_F(GameServiceLongTimeoutTest, PipelinedContinuedAndOldStyleRequestsAreServed) {
    const std::string health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string body = form(gameFields(device(1), "Ahab", 7, 2000, 0));
    // Leaves the headers open after Content-Length. The pipelined post adds the blank line itself,
    // the other one first adds its Expect header.
    const std::string post =
        "POST /service/corvaneGame HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(kProtocolCookie) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n";
    // Counts how often the status text occurs, moving on one character after each find, so replies
    // that arrive run together are still counted one by one.
    auto countReplies = [](const std::string& text, const std::string& status) {
        std::size_t n = 0;
        for (auto at = text.find(status); at != std::string::npos; at = text.find(status, at + 1)) ++n;
        return n;
    };
    {
        // Three requests in one send, the last asking to close: three replies, then the end.
        int fd = connectRaw(service->port(), 10);
        ASSERT_GE(fd, 0);
        // The post's body is followed directly by the next request line. If the service took a
        // byte too many or too few as the body, the third request would be misread and the count
        // of 3 would fail.
        std::string three = health + post + "\r\n" + body + "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n";
        ::send(fd, three.data(), three.size(), MSG_NOSIGNAL);
        bool closed = false;
        std::string replies = readUntilClosed(fd, &closed);
        ::close(fd);
        EXPECT_TRUE(closed);
        EXPECT_EQ(countReplies(replies, "HTTP/1.1 200 "), 3u) << replies;
    }
    {
        // A client that waits for "100 Continue" before its body.
        int fd = connectRaw(service->port(), 10);
        ASSERT_GE(fd, 0);
        std::string head = post + "Expect: 100-continue\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        char buf[4096];
        // The body has not been sent yet, so the service must speak first. If it waited for the
        // body, this read would run out after 10 seconds and the assertion would stop the test.
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        // The blank line follows the status line directly: the interim reply has no headers, and
        // the real one comes only after the body.
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
        ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
        n = ::recv(fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind("HTTP/1.1 200 ", 0), 0u);
        ::close(fd);
    }
    {
        // HTTP/1.0 without keep-alive: one reply, then the end.
        int fd = connectRaw(service->port(), 10);
        ASSERT_GE(fd, 0);
        std::string old = "GET /health HTTP/1.0\r\n\r\n";
        ::send(fd, old.data(), old.size(), MSG_NOSIGNAL);
        bool closed = false;
        std::string reply = readUntilClosed(fd, &closed);
        ::close(fd);
        EXPECT_TRUE(closed);
        // Searches for the status without the HTTP version, so the test does not fix which version
        // the service names to an old client.
        EXPECT_EQ(countReplies(reply, " 200 "), 1u) << reply;
    }
    EXPECT_EQ(storage->counts()->games, 2) << "the pipelined post and the continued one";
}

/// A database that hangs on demand (as a stopped server does): every call
/// waits while it is hung.
class HangingStorage : public Storage {
public:
    // Keeps a reference and does not own the real storage, which therefore has to outlive this
    // object.
    explicit HangingStorage(Storage& real) : real_(real) {}
    // Lets go of calls that are still waiting, so no thread stays blocked for good.
    ~HangingStorage() override { hang(false); }
    void hang(bool on) {
        {
            // hung_ changes under the mutex, so a caller that has just tested it and is about to
            // sleep cannot miss the wake-up. The inner block gives the mutex back before the
            // notify, and woken threads can take it at once.
            std::lock_guard lock(mutex_);
            hung_ = on;
        }
        released_.notify_all();
    }
    StoreResult registerName(const std::string& d, const std::string& p, const Username& n) override {
        // The wait comes before the real call, so a call held here has not touched the database
        // yet. Once released it goes on and does its work.
        wait();
        return real_.registerName(d, p, n);
    }
    std::optional<std::string> lookupName(const std::string& d, bool* failed) override {
        wait();
        return real_.lookupName(d, failed);
    }
    StoreResult storeGame(const GamePost& g) override {
        wait();
        return real_.storeGame(g);
    }
    std::optional<std::vector<BoardRow>> board(int level, int limit) override {
        wait();
        return real_.board(level, limit);
    }
    std::optional<std::vector<BoardRow>> verifiedBoard(int level, int limit) override {
        wait();
        return real_.verifiedBoard(level, limit);
    }
    // From here to schemaVersion the calls go straight through, hung or not; reachable waits
    // again.
    ClaimResult claimJob(const std::string& v, const std::string& d, int p, int lease, VerifyJob* job) override {
        return real_.claimJob(v, d, p, lease, job);
    }
    bool finishJob(const VerifyJob& job, bool verified, const std::string& reason) override {
        return real_.finishJob(job, verified, reason);
    }
    std::optional<std::int64_t> queuedJobs(const std::string& v, const std::string& d) override {
        return real_.queuedJobs(v, d);
    }
    std::optional<std::pair<VerifyState, std::string>> gameState(std::int64_t id) override {
        return real_.gameState(id);
    }
    std::optional<StorageCounts> counts() override { return real_.counts(); }
    int schemaVersion() override { return real_.schemaVersion(); }
    bool reachable() override {
        // The check behind /health has to hang as well, or the service would go on reporting the
        // database as up.
        wait();
        return real_.reachable();
    }

private:
    void wait() {
        // The predicate is tested before sleeping and after each wake-up, so a call passes at once
        // when nothing is hung and a chance wake-up lets nobody through. The lock ends with this
        // method, so the real calls do not queue up behind it.
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !hung_; });
    }
    Storage& real_;
    // Guards hung_.
    std::mutex mutex_;
    std::condition_variable released_;
    bool hung_ = false;
};

TEST(GameServiceHungDatabase, CallsGet503WithinTheTimeOutAndHealthSaysDown) {
    TestDatabase db(EngineKind::Sqlite);
    // Declared before the wrapper, and the wrapper before the service, so each is destroyed after
    // what uses it.
    auto real = db.open();
    HangingStorage storage(*real);
    ServiceConfig c;
    c.timeoutSeconds = 1;
    c.devicePostsPerMinute = c.addressPostsPerMinute = 0;
    RunningService service(storage, c);
    // Whatever fails below, the database comes back before the service stops.
    struct Release {
        // Declared after the service, so it is destroyed first. A failed assertion thus wakes the
        // waiting calls before the service's destructor runs.
        HangingStorage& s;
        ~Release() { s.hang(false); }
    } release{storage};
    const Headers cookie = {{"Cookie", std::string(kProtocolCookie)}};
    auto health = [&] {
        TestHttpClient probe("127.0.0.1", service.port());
        // Bounds the wait, so a /health that hangs with the database is reported as a failure and
        // does not block the test.
        probe.setTimeout(std::chrono::seconds(5));
        auto r = probe.get("/health");
        EXPECT_TRUE(r) << "/health did not answer: " << probe.lastError();
        // No reply gives a null value, which healthBecomes takes as "not yet" through its
        // is_object() test.
        return r ? Json::parse(r->body, nullptr, false) : Json();
    };
    /// Asks /health until it says `state` (the probe runs about once a second).
    auto healthBecomes = [&](const std::string& state) {
        // Up to 300 rounds with 50 ms between them, so at least 15 seconds before it gives up. The
        // null value returned then fails the caller's comparison.
        for (int tries = 0; tries < 300; ++tries) {
            Json j = health();
            if (j.is_object() && j["data"]["database"] == state) return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Json();
    };
    // Confirms the starting state while the database still answers, so the later "down" is a real
    // change.
    EXPECT_EQ(health(), Json::parse(R"({"success": true, "message": "ok", "data": {"database": "up"}})"));

    storage.hang(true);
    std::vector<std::thread> posts;
    std::atomic<int> refused{0};
    for (int i = 0; i < 12; ++i) {  // more than the service's threads
        posts.emplace_back([&, i] {
            TestHttpClient client("127.0.0.1", service.port());
            // Ten times the service's time-out: a refusal made in time arrives well before the
            // client gives up.
            client.setTimeout(std::chrono::seconds(10));
            auto r = client.post("/service/corvaneGame", cookie,
                                 form(gameFields(device(i), "P" + std::to_string(i) + "p", 7, 5, 0)),
                                 "application/x-www-form-urlencoded");
            EXPECT_TRUE(r) << "no answer while the database hung: " << client.lastError();
            // Both the status and the JSON body are required, so a bare 503 does not count as a
            // proper refusal.
            if (r && r->status == 503 && r->body.find("\"success\":false") != std::string::npos) ++refused;
        });
    }
    for (auto& t : posts) t.join();
    EXPECT_EQ(refused, 12);
    TestHttpClient reader("127.0.0.1", service.port());
    auto hints = reader.get("/service/hints?platform=Linux&game_sid=tarnhold", cookie);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->status, 200) << "what needs no database is still served";
    EXPECT_EQ(healthBecomes("down"),
              Json::parse(R"({"success": false, "message": "database unreachable", "data": {"database": "down"}})"));

    // Calls still held in wait() now go on to the real storage, so a game whose player was told
    // 503 may be stored after all. That is why the number of games is not checked here.
    storage.hang(false);
    EXPECT_EQ(healthBecomes("up")["success"], true);
    auto r = reader.post("/service/corvaneGame", cookie, form(gameFields(device(99), "Back", 7, 5, 0)),
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
}

TEST(GameServiceHungPostgres, NoCallHangsWhileTheServersBackendsAreStopped) {
    TestDatabase db(EngineKind::Postgres);
    TH_SKIP_UNLESS_AVAILABLE(db);
    // The service's own connections carry a name of their own, so that only
    // their server processes are stopped (other tests share the server).
    const std::string tag = "th_hung_" + std::to_string(::getpid());
    StorageOptions o;
    // Joined with '&', so db.url() must already have a query part. The application name is what
    // the query on pg_stat_activity below looks for.
    o.url = db.url() + "&application_name=" + tag;
    o.connections = 4;
    std::string error;
    auto storage = openStorage(o, &error);
    ASSERT_NE(storage, nullptr) << error;
    ServiceConfig c;
    c.timeoutSeconds = 1;
    c.devicePostsPerMinute = c.addressPostsPerMinute = 0;
    RunningService service(*storage, c);
    const Headers cookie = {{"Cookie", std::string(kProtocolCookie)}};
    // Makes a client of its own for each call, so several threads can use it at once. It returns 0
    // when no reply came.
    auto post = [&](int d) {
        TestHttpClient client("127.0.0.1", service.port());
        client.setTimeout(std::chrono::seconds(10));
        auto r = client.post("/service/corvaneGame", cookie,
                             form(gameFields(device(d), "Pg" + std::to_string(d) + "x", 7, 5, 0)),
                             "application/x-www-form-urlencoded");
        EXPECT_TRUE(r) << "no answer within 10 s: " << client.lastError();
        return r ? r->status : 0;
    };
    // These must succeed while the server is well; otherwise a later refusal would say nothing
    // about the stopped processes.
    for (int d = 0; d < 8; ++d) ASSERT_EQ(post(d), 200);  // every connection in use once

    std::vector<int> stopped;
    // Holds a reference, so it also resumes processes added to the list later. An assertion that
    // leaves the test early therefore does not leave the server's processes stopped.
    struct Resume {
        std::vector<int>& pids;
        ~Resume() {
            for (int pid : pids) ::kill(pid, SIGCONT);
        }
    } resume{stopped};
    {
        // A connection without the tag, so the query does not list its own server process among
        // those to stop.
        PGconn* admin = PQconnectdb(postgresUrl().c_str());
        const char* values[] = {tag.c_str()};
        // The tag is passed as a parameter, not pasted into the SQL. The last argument, 0, asks
        // for text results, hence the atoi below.
        PGresult* r = PQexecParams(admin, "SELECT pid FROM pg_stat_activity WHERE application_name = $1", 1, nullptr,
                                   values, nullptr, nullptr, 0);
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(admin);
        for (int i = 0; i < PQntuples(r); ++i) {
            int pid = std::atoi(PQgetvalue(r, i, 0));
            // SIGSTOP leaves the connection open but unanswered, which is harder to notice than a
            // closed one. kill fails for a process of another user, so only those really stopped
            // are recorded and later resumed.
            if (::kill(pid, SIGSTOP) == 0) stopped.push_back(pid);
        }
        PQclear(r);
        PQfinish(admin);
    }
    if (stopped.empty()) GTEST_SKIP() << "cannot stop the server's processes here (run as root or as postgres)";

    // Each call is answered in time, refused or (on a connection made anew) stored; none waits on the hung server.
    std::vector<std::thread> posts;
    std::atomic<int> answered{0};
    // Devices 100 to 111 are apart from the 0 to 7 used before and the 200 and up used afterwards.
    for (int d = 100; d < 112; ++d) {  // more than the service's threads
        posts.emplace_back([&, d] {
            int status = post(d);
            EXPECT_TRUE(status == 200 || status == 503) << status;
            // The comparison adds 1 for a status and 0 for no reply, so 12 means every thread got
            // an answer.
            answered += status != 0;
        });
    }
    for (auto& t : posts) t.join();
    EXPECT_EQ(answered, 12);
    for (int i = 0; i < 5; ++i) {
        TestHttpClient probe("127.0.0.1", service.port());
        probe.setTimeout(std::chrono::seconds(5));
        auto h = probe.get("/health");
        ASSERT_TRUE(h) << "/health waited on the hung server: " << probe.lastError();
        // Either status will do, since a connection made anew may reach the server while the old
        // ones are stuck. What is tested is that an answer comes at all.
        EXPECT_TRUE(h->status == 200 || h->status == 503) << h->body;
    }
    for (int pid : stopped) ::kill(pid, SIGCONT);
    // Emptied so that Resume does not signal again at the end, when a number might already belong
    // to another process.
    stopped.clear();
    // Back again: posts are stored (after the calls that waited have ended).
    bool stored = false;
    // Up to 100 tries with 100 ms between them. Each uses a device not seen before, so an earlier
    // try that was stored late cannot get in its way.
    for (int tries = 0; !stored && tries < 100; ++tries) {
        stored = post(200 + tries) == 200;
        if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(stored) << "the service did not recover once the server went on";
}

TEST(GameServiceSite, TheSiteIsServedBesideTheServiceAndItsPagesMayCall) {
    TempDir dir;
    std::filesystem::create_directories(dir / "site");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the service starts.
    std::ofstream(dir / "site" / "index.html") << "<p>game</p>";
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    ServiceConfig c;
    c.siteDir = (dir / "site").string();
    RunningService service(*storage, c);
    TestHttpClient client("127.0.0.1", service.port());
    auto page = client.get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<p>game</p>");
    EXPECT_EQ(page->header("Content-Type"), "text/html; charset=utf-8");
    auto head = client.send("HEAD", "/index.html", {});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // "<p>game</p>" is 3 + 4 + 4 = 11 bytes. A reply to HEAD has no body but gives the length a
    // GET would have.
    EXPECT_EQ(head->header("Content-Length"), "11");
    EXPECT_EQ(client.get("/missing.js")->status, 404);
    // The file exists, so the answer is 405 for the method and not 404 for the path.
    EXPECT_EQ(client.post("/index.html", {}, "x=1", "application/x-www-form-urlencoded")->status, 405);
    EXPECT_EQ(client.get("/health")->status, 200);
    EXPECT_EQ(client.get("/service/nothing")->status, 404) << "the service's paths stay the service's";

    // Browsers name the page's origin on posts, also on the page's own
    // origin; the site's own pages are let through whatever host name they used.
    const std::string name =
        form({{"device_uid", device(1)}, {"username", "Webber"}, {"platform", "Web"}, {"game_sid", "tarnhold"}});
    // allowedOrigins is not set here, so the first row passes because scheme, host and port of
    // Origin match the Host header. Each of the other rows differs in one of these, or in the host
    // as a whole, and is refused.
    struct Case {
        const char* origin;
        const char* host;
        int status;
    } cases[] = {
        {"http://game.lan:8770", "game.lan:8770", 200},
        {"http://game.lan:8770", "other.lan:8770", 403},
        {"https://game.lan:8770", "game.lan:8770", 403},  // this one speaks plain http
        {"http://evil.example", "game.lan:8770", 403},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.origin) + " on " + k.host);
        auto r = client.post("/service/username",
                             {{"Origin", k.origin}, {"Host", k.host}, {kCookieHeader, std::string(kProtocolCookie)}},
                             name, "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << client.lastError();
        EXPECT_EQ(r->status, k.status) << r->body;
    }
}

TEST(GameServiceTls, ServesHttpsWithTheGivenCertificate) {
    TempDir dir;
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // The client connects by IP address, so the certificate has to name that address as a
    // subjectAltName. With -nodes the key is written without a passphrase, which nobody could type
    // in here.
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a test certificate";
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    ServiceConfig c;
    c.tlsCert = cert;
    c.tlsKey = key;
    RunningService service(*storage, c);

    // A self-signed certificate is in no system store, so the client is given the file itself to
    // check the server against.
    TestHttpClient tls("127.0.0.1", service.port(), cert);
    auto r = tls.get("/service/hints?platform=Linux&game_sid=tarnhold", {{"Cookie", std::string(kProtocolCookie)}});
    ASSERT_TRUE(r) << tls.lastError();
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("Aim low."), std::string::npos) << r->body;

    TestHttpClient plain("127.0.0.1", service.port());
    // The two sides speak different protocols and might wait for each other, so the wait is kept
    // short.
    plain.setTimeout(std::chrono::seconds(3));
    auto p = plain.get("/health");
    // Both outcomes are accepted, a broken connection or an error reply, as long as the plain
    // request is not served.
    EXPECT_TRUE(!p || p->status != 200) << "plain http is not served on the HTTPS port";
}

TEST(GameServiceBind, PlainHttpOnlyOnLoopback) {
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    ServiceConfig c;
    c.host = "0.0.0.0";
    // Port 0 lets the system pick a free one, so a port already in use cannot be the reason bind
    // fails.
    c.port = 0;
    GameService s(c, *storage, {});
    std::string error;
    EXPECT_FALSE(s.bind(&error));
    // The message is checked too, so a failure for some other reason does not pass as this
    // refusal.
    EXPECT_NE(error.find("plain http only on a loopback address"), std::string::npos) << error;
    // With a certificate set, the rule about plain http no longer applies and bind gets as far as
    // loading the files. The error then has to name the file that is missing.
    c.tlsCert = "/no/such/cert.pem";
    c.tlsKey = "/no/such/key.pem";
    GameService tls(c, *storage, {});
    EXPECT_FALSE(tls.bind(&error));
    EXPECT_NE(error.find("/no/such/cert.pem"), std::string::npos) << error;
    EXPECT_TRUE(isLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(isLoopbackHost("::1"));
    // The whole text has to be a loopback address. A name that only starts like one is an ordinary
    // DNS name and may lead to another machine.
    EXPECT_FALSE(isLoopbackHost("127.0.0.1.example.com"));
    EXPECT_FALSE(isLoopbackHost("10.0.0.1"));
}

}  // namespace
}  // namespace th::service::test

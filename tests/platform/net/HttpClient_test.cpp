/*
 * Runs the HTTP client against HTTP, HTTPS and DNS servers on this machine and checks what was
 * sent, what came back and how calls fail. A request passes through start, which returns a shared
 * call object, and then moves on as poll is called; the call holds the status, text and error once
 * it is done. Most tests poll a client of their own through pumpUntil, while the last one lets
 * engine frames do it and waits in a coroutine. Name lookups are steered through a global setting
 * that has to be in place before the request starts.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../core/CoreTestSupport.h"
#include "LoopbackDnsServer.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"

namespace th {
namespace {

using test::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

TEST(FormUrlEncode, EncodesValuesAsHtmlFormsDo) {
    // Escaping works on bytes, so the two UTF-8 bytes of one letter give two escapes: C3 BC
    // becomes %C3%BC. A space turns into a plus, which is why a real plus has to be escaped as
    // %2B.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},   {"a b", "a+b"},         {"a&b=c", "a%26b%3Dc"}, {"*-._~", "*-._%7E"},
        {"+%/?#", "%2B%25%2F%3F%23"}, {"\xC3\xBC", "%C3%BC"}, {"\r\n", "%0D%0A"},     {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formUrlEncode(c.in), c.out) << c.in;
    // Names are encoded like values, the fields keep their order, and an empty value still leaves
    // its name and equals sign.
    EXPECT_EQ(formUrlEncode(HttpFields{{"user name", "Ann & Bo"}, {"level", "3"}, {"empty", ""}}),
              "user+name=Ann+%26+Bo&level=3&empty=");
    EXPECT_EQ(formUrlEncode(HttpFields{}), "");
}

class HttpClientTest : public ::testing::Test {
protected:
    /// Polls until the call is done (bounded by wall time).
    bool finish(const std::shared_ptr<HttpCall>& call, double seconds = 5) {
        // The result is the pump's own, so a call still open when the time is up makes the
        // caller's assertion fail instead of hanging the test.
        return test::pumpUntil([&] { return call->done(); }, [&] { client.poll(); }, seconds);
    }
    HttpClient client;
};

TEST_F(HttpClientTest, PostSendsTheFormWithALengthAndTheHeaders) {
    LoopbackHttpServer server([](const auto&) { return Reply{201, R"({"ok":true})"}; });
    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = server.url("/service/corvaneGame");
    req.form = {{"username", "Ann & Bo ü"}, {"level", "3"}};
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"User-Agent", "DefaultBrowser"}};
    auto call = client.start(req);
    EXPECT_FALSE(call->done());  // nothing happens before a poll
    ASSERT_TRUE(finish(call));

    EXPECT_TRUE(call->ok()) << call->error();
    EXPECT_EQ(call->status(), 201);
    EXPECT_EQ(call->text(), R"({"ok":true})");
    EXPECT_EQ(client.running(), 0u);
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    const auto& r = got[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/service/corvaneGame");
    EXPECT_EQ(r.body, "username=Ann+%26+Bo+%C3%BC&level=3");
    // The length counts the encoded bytes, not the characters of the form: this body is 34 bytes
    // long.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    // A body of known length needs no chunked transfer, and without an Expect header there is no
    // extra round trip before the body is sent.
    EXPECT_FALSE(r.hasHeader("Transfer-Encoding"));
    EXPECT_FALSE(r.hasHeader("Expect"));
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("User-Agent"), "DefaultBrowser");
}

TEST_F(HttpClientTest, GetKeepsTheReplyOfAnErrorStatus) {
    LoopbackHttpServer server([](const auto&) { return Reply{404, "no such board"}; });
    HttpRequest req;
    req.url = server.url("/board?level=7&platform=Linux");
    req.headers = {{"Cookie", "c=1"}};
    auto call = client.start(req);
    ASSERT_TRUE(finish(call));
    // ok() tells that a complete reply arrived, not that the status was a success; callers have to
    // look at status() as well.
    EXPECT_TRUE(call->ok());
    EXPECT_EQ(call->status(), 404);
    EXPECT_EQ(call->text(), "no such board");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/board?level=7&platform=Linux");
    EXPECT_EQ(got[0].header("Cookie"), "c=1");
    EXPECT_TRUE(got[0].body.empty());
}

TEST_F(HttpClientTest, FailuresEndTheCallWithAReason) {
    LoopbackHttpServer silent([](const auto&) { return Reply{200, "{}", true}; });  // held for ever
    LoopbackHttpServer big([](const auto&) { return Reply{200, std::string(5000, 'x')}; });
    // The last field leaves out the length, so the limit has to be applied to the bytes as they
    // arrive and not to a declared size.
    LoopbackHttpServer bigUnsized([](const auto&) { return Reply{200, std::string(5000, 'x'), false, false}; });
    // A port where nothing listens, so the connection is turned down at once.
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusingPort()) + "/";

    // An empty errorPart is found in any text, so the refused connection is held only to having
    // some error message; its wording is left open.
    struct Case {
        const char* what;
        std::string url;
        HttpFields headers;
        std::string errorPart;
    } cases[] = {
        {"refused connection", refused, {}, ""},
        {"server that never answers", silent.url("/"), {}, "timed out"},
        {"reply over the limit", big.url("/"), {}, "reply larger than 1000 bytes"},
        {"unsized reply over the limit", bigUnsized.url("/"), {}, "reply larger than 1000 bytes"},
        {"header with a line break", big.url("/"), {{"Cookie", "a\r\nX-Evil: 1"}}, "malformed request header"},
        {"other protocol", "ftp://127.0.0.1/", {}, "only http and https addresses"},
        {"no address", "", {}, "no address"},
    };
    for (const auto& c : cases) {
        HttpRequest req;
        req.url = c.url;
        req.headers = c.headers;
        // Well below the five seconds finish allows, so the silent server ends the call by the
        // request's own timeout and not by the pump's.
        req.timeout = 0.3;
        req.maxReplyBytes = 1000;
        auto call = client.start(req);
        ASSERT_TRUE(finish(call)) << c.what;
        EXPECT_FALSE(call->ok()) << c.what;
        EXPECT_FALSE(call->error().empty()) << c.what;
        EXPECT_NE(call->error().find(c.errorPart), std::string::npos) << c.what << ": " << call->error();
        if (c.errorPart.find("larger") != std::string::npos) {
            // No part of an oversized reply is handed out, so a caller cannot mistake a cut-off
            // body for a whole one.
            EXPECT_TRUE(call->text().empty()) << c.what;
        }
    }
    EXPECT_EQ(client.running(), 0u);
    // The request did reach the silent server, so its timeout came from waiting for the reply, not
    // from connecting.
    EXPECT_EQ(silent.requestCount(), 1u);
    EXPECT_EQ(big.requestCount(), 1u);  // the malformed request never left
}

// Host names go through the client's own resolver, pointed here at a DNS
// server on this machine.
class HttpResolverTest : public ::testing::Test {
protected:
    // Settings are global; without the reset, the DNS server of one test would still be set in the
    // next.
    void TearDown() override { Settings::reset(); }
    void useServer(const test::LoopbackDnsServer& dns) { Settings::set("net.dnsServers", dns.address()); }

    /// The longest single poll while `condition` turns true.
    double slowestPollUntil(HttpClient& client, const std::function<bool()>& condition) {
        // The clock runs around poll alone, so time spent in the condition or between rounds of
        // the pump does not count as a stall.
        double slowest = 0;
        test::pumpUntil(condition, [&] {
            auto start = std::chrono::steady_clock::now();
            client.poll();
            slowest =
                std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
        return slowest;
    }
};

TEST_F(HttpResolverTest, ANameIsLookedUpAndTheRequestGoesToItsAddress) {
    test::LoopbackDnsServer dns(test::LoopbackDnsServer::Mode::AnswerLoopback);
    useServer(dns);
    // The server sends back the Host header it received, which lets the test read from the reply
    // what name was sent.
    LoopbackHttpServer server([](const auto& r) { return Reply{200, r.header("Host")}; });
    // The text after the last colon of the address is the port, which is then joined to a host
    // name that only the test's DNS server resolves.
    const std::string port = server.url().substr(server.url().rfind(':') + 1);
    HttpClient client;
    HttpRequest req;
    req.url = "http://scores.tarnhold.test:" + port + "/board";
    auto call = client.start(req);
    EXPECT_FALSE(call->done());
    slowestPollUntil(client, [&] { return call->done(); });
    ASSERT_TRUE(call->ok()) << call->error();
    EXPECT_EQ(call->text(), "scores.tarnhold.test:" + port);  // the name, not the address, is what the server sees
    EXPECT_GE(dns.queries(), 1);
}

TEST_F(HttpResolverTest, AResolverThatNeverAnswersStallsNoFrameAndNoShutDown) {
    test::LoopbackDnsServer dns(test::LoopbackDnsServer::Mode::Silent);
    useServer(dns);
    // Held by pointer so that the test can destroy the client while a lookup is still open.
    auto client = std::make_unique<HttpClient>();
    HttpRequest req;
    req.url = "https://service.tarnhold.test/service/gameData";
    // The connect timeout covers the name lookup too. The first call gives up after half a second,
    // while the second, with 60 seconds for both limits, is still waiting when the client goes.
    req.connectTimeout = 0.5;
    auto timesOut = client->start(req);
    req.connectTimeout = 60;
    req.timeout = 60;
    auto inFlight = client->start(req);

    // Each poll returns at once while the lookup waits (a blocking resolver
    // held a frame for many seconds); the call fails once its time is up.
    const double slowest = slowestPollUntil(*client, [&] { return timesOut->done(); });
    EXPECT_GE(dns.queries(), 1);
    ASSERT_TRUE(timesOut->done());
    EXPECT_EQ(timesOut->error(), "could not resolve host service.tarnhold.test: timed out");
    EXPECT_LT(slowest, 0.25);
    EXPECT_FALSE(inFlight->done());

    // Shutting down with a lookup in flight does not wait for it.
    auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.25);
    // The call is shared, so it outlives its client; the destructor has to finish it with an
    // error, or its holder would wait for ever.
    EXPECT_EQ(inFlight->error(), "the HTTP client was shut down");
}

TEST_F(HttpResolverTest, AMalformedServerSettingFailsTheRequestWithAReason) {
    Settings::set("net.dnsServers", "not a server");
    HttpClient client;
    HttpRequest req;
    req.url = "http://scores.tarnhold.test/";
    auto call = client.start(req);
    // No poll has run yet: the bad setting is found inside start, which returns a call that is
    // already done.
    ASSERT_TRUE(call->done());
    EXPECT_NE(call->error().find("net.dnsServers"), std::string::npos) << call->error();
}

TEST_F(HttpClientTest, CancelEndsTheCallAndDropsTheTransfer) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, "{}", true}; });
    HttpRequest req;
    req.url = server.url("/");
    auto call = client.start(req);
    // Waiting until the server has the request makes sure that the cancel meets a transfer under
    // way and not one still to be sent.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount() == 1; }, [&] { client.poll(); }));
    call->cancel();
    EXPECT_TRUE(call->done());
    EXPECT_EQ(call->error(), "cancelled");
    // cancel marks the call as done at once, and after this poll the client no longer counts it as
    // running.
    client.poll();
    EXPECT_EQ(client.running(), 0u);
    server.release();
}

/// An HTTPS server on loopback with a self-signed certificate for
/// 127.0.0.1, run by the openssl command (absent: available() is false).
class SelfSignedTlsServer {
public:
    // Each early way out leaves pid_ at 0, which is what available() and the destructor go by.
    SelfSignedTlsServer() {
        dir_ = test::uniqueTempDir("tarnhold-tls-");
        std::string make =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (dir_ / "key.pem").string() + "' -out '" + cert() + "' > /dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        // A port that refuses connections now is free for the server to take.
        port_ = test::LoopbackHttpServer::refusingPort();
        std::string accept = "127.0.0.1:" + std::to_string(port_);
        std::string key = (dir_ / "key.pem").string();
        // The argument array holds bare pointers, so these strings need names that live until the
        // spawn; a temporary from cert() would be gone by then.
        std::string certFile = cert();
        const char* argv[] = {"openssl", "s_server",       "-quiet", "-www",      "-accept", accept.c_str(),
                              "-cert",   certFile.c_str(), "-key",   key.c_str(), nullptr};
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        // Descriptors 0 to 2 are the standard streams; sending them to /dev/null keeps the
        // server's output out of the test log and its input away from the terminal.
        for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&io, fd, "/dev/null", O_RDWR, 0);
        // posix_spawnp returns 0 on success and searches PATH. After a failure the process id is
        // not to be relied on, so it is set back to 0.
        if (posix_spawnp(&pid_, "openssl", &io, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&io);
    }
    // The process is stopped and then waited for, so that no zombie remains and its key and
    // certificate are not removed while it runs.
    ~SelfSignedTlsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    // True once the process was started, which does not mean that it is listening yet.
    bool available() const { return pid_ > 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string cert() const { return (dir_ / "cert.pem").string(); }

private:
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = 0;
};

TEST_F(HttpClientTest, HttpsTrustsOnlyCertificatesThatAreVouchedFor) {
    SelfSignedTlsServer tls;
    if (!tls.available()) GTEST_SKIP() << "the openssl command is not installed";
    // The server takes a moment to listen: retry while the connection is refused.
    std::shared_ptr<HttpCall> untrusted;
    // The condition also does work: it drops a call that failed to connect and starts another,
    // until one ends for a different reason. Searching for "onnect" matches the word with either a
    // capital or a small first letter, and status 0 means no reply came.
    test::pumpUntil(
        [&] {
            if (untrusted && untrusted->done() && untrusted->status() == 0 &&
                untrusted->error().find("onnect") != std::string::npos) {
                untrusted.reset();
            }
            if (!untrusted) {
                HttpRequest req;
                req.url = tls.url();
                untrusted = client.start(req);
            }
            return untrusted->done();
        },
        [&] { client.poll(); });
    ASSERT_TRUE(untrusted && untrusted->done());
    EXPECT_FALSE(untrusted->ok());
    EXPECT_NE(untrusted->error().find("certificate"), std::string::npos) << untrusted->error();

    HttpRequest trusted;
    trusted.url = tls.url();
    // A self-signed certificate is its own issuer, so naming it as the authority file is enough to
    // make it trusted.
    trusted.caFile = tls.cert();
    auto call = client.start(trusted);
    ASSERT_TRUE(finish(call));
    EXPECT_TRUE(call->ok()) << call->error();
    EXPECT_EQ(call->status(), 200);

    // A trusted certificate for another name is still refused.
    HttpRequest otherName = trusted;
    // localhost leads to the same server, but the certificate names only 127.0.0.1. The part after
    // the last colon is the port with its closing slash.
    otherName.url = "https://localhost:" + tls.url().substr(tls.url().rfind(':') + 1);
    auto misnamed = client.start(otherName);
    ASSERT_TRUE(finish(misnamed));
    EXPECT_FALSE(misnamed->ok());
    EXPECT_NE(misnamed->error().find("localhost"), std::string::npos) << misnamed->error();
}

// A component whose routine waits for one request, as game code does.
class Fetcher : public Component {
public:
    void fetch(std::string url) { startRoutine(run(std::move(url))); }
    // The address is taken by value because the coroutine keeps its parameters in its own frame; a
    // reference could dangle once fetch has returned.
    Routine run(std::string url) {
        HttpRequest req;
        req.url = std::move(url);
        call = HttpClient::current()->start(req);
        // The routine is suspended here until the call is done, so the reply is complete when the
        // next line reads it.
        co_await waitForHttp(call);
        reply = call->text();
        finished = true;
    }
    std::shared_ptr<HttpCall> call;
    std::string reply;
    bool finished = false;
};

class HttpSystemTest : public test::EngineTest {};

TEST_F(HttpSystemTest, FramesDriveTheRequestAndARoutineResumesWhenItIsDone) {
    LoopbackHttpServer server([](const auto&) { return Reply{200, "board", true}; });
    ASSERT_NE(HttpClient::current(), nullptr);
    auto* fetcher = world().create("Fetcher")->addComponent<Fetcher>();
    fetcher->fetch(server.url("/gameData"));
    // The test does not poll here: running a frame is what moves the engine's client and resumes
    // the routine.
    auto step = [this] { frame(); };
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount() == 1; }, step));
    // The reply is held back: frames keep running and the routine keeps waiting.
    frames(5);
    EXPECT_FALSE(fetcher->finished);
    // Once the reply is let go, further frames receive it and then wake the routine, which sets
    // finished last, after reply has been filled.
    server.release();
    ASSERT_TRUE(test::pumpUntil([&] { return fetcher->finished; }, step));
    EXPECT_EQ(fetcher->reply, "board");
    EXPECT_EQ(HttpClient::current()->running(), 0u);
}

}  // namespace
}  // namespace th

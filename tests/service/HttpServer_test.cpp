// The HTTP server on its own, with a handler made for the test: what it
// does when the application fails, and which thread answers what.
#include "service/HttpServer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "TestHttpClient.h"

namespace th::service::test {
namespace {

HttpResponse text(int status, const std::string& body) {
    HttpResponse r;
    r.status = status;
    r.setContent(body, "text/plain");
    return r;
}

// Application code runs in three places, onHeaders, onRequest and runBlocking, and a path throws
// in each. A good request follows every failure on the same server, so a loop that died of the
// exception would fail the next case.
TEST(HttpServer, AHandlerThatThrowsGets500AndTheServerGoesOn) {
    HttpHandler h;
    h.onHeaders = [](const HttpRequest& req) -> std::optional<HttpResponse> {
        if (req.path == "/boom-early") throw std::runtime_error("early");
        // No answer here lets the request go on: "/fine" passes this step and gets its 200 from
        // onRequest.
        return std::nullopt;
    };
    h.onRequest = [](const HttpRequest& req) -> std::optional<HttpResponse> {
        if (req.path == "/boom") throw std::runtime_error("on the loop");
        if (req.path == "/fine") return text(200, "fine");
        return std::nullopt;  // to a worker
    };
    // Gets the paths onRequest leaves unanswered, here "/boom-worker" and "/other".
    h.runBlocking = [](const HttpRequest& req) -> HttpResponse {
        if (req.path == "/boom-worker") throw std::runtime_error("on a worker");
        return text(200, "worked");
    };
    // The expected bodies hold "Internal error." behind this prefix, so the exception's own text,
    // such as "early", must not reach the client.
    h.refusal = [](int status, const std::string& message) { return text(status, "refused: " + message); };
    HttpServerOptions o;
    o.workers = 2;
    HttpServer server(o, h);
    std::string error;
    // Binding comes before the thread starts, so that port() is known to the client and a failed
    // bind leaves no thread to join.
    ASSERT_TRUE(server.bind(&error)) << error;
    std::thread loop([&] { server.run(); });

    TestHttpClient client("127.0.0.1", server.port());
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/boom-early", 500, "refused: Internal error."},  {"/fine", 200, "fine"},
        {"/boom", 500, "refused: Internal error."},        {"/fine", 200, "fine"},
        {"/boom-worker", 500, "refused: Internal error."}, {"/other", 200, "worked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = client.get(c.path);
        ASSERT_TRUE(r) << client.lastError();
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
    }
    // The loop thread stays in run() until the server is stopped, so join() has to come second.
    server.stop();
    loop.join();
}

}  // namespace
}  // namespace th::service::test

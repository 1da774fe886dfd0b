// An event-driven HTTP/1.1 server (plain or TLS) for the game service: one
// event loop holds every connection, so an idle kept-alive connection costs
// a socket and a few hundred bytes, no thread. Calls that may block (the
// database, big files) run on a bounded worker pool beside the loop.
//
//   HttpServer server(options, handler);
//   if (!server.bind(&error)) fail(error);
//   std::thread t([&] { server.run(); });   // serves until stop()
//   server.stop(); t.join();                // requests in flight are answered first
//
// Limits it keeps for every connection: the request line and headers at most
// maxHeaderBytes (431), a body at most maxBodyBytes (413), a whole request
// within `timeout` of its first byte (408, then closed), an idle kept-alive
// connection closed after `timeout`, a reply written within `timeout` (and
// a second more for every 64 KB of it).
// Conflicting Content-Length headers and malformed requests get 400.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/HttpMessage.h"

namespace th::service {

/// What the server asks of the application. Every call but runBlocking runs
/// on the event loop and must not block.
struct HttpHandler {
    /// Once the headers are in, before any body is read: a reply ends the
    /// request here (the body is skipped and the connection closed).
    std::function<std::optional<HttpResponse>(const HttpRequest&)> onHeaders;
    /// The whole request: a reply, or nullopt for one that needs runBlocking.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> onRequest;
    /// On a worker thread, for requests onRequest passed on.
    std::function<HttpResponse(const HttpRequest&)> runBlocking;
    /// A refusal made by the server itself (400, 408, 413, 431, 503).
    std::function<HttpResponse(int status, const std::string& message)> refusal;
    /// After a reply has been written (or given up); `request` may lack parts
    /// when the request was malformed.
    std::function<void(const HttpRequest& request, const HttpResponse& response, double millis)> logged;
};

struct HttpServerOptions {
    std::string host = "127.0.0.1";  // an address, or localhost
    int port = 0;                    // 0 = any free port
    std::string tlsCert, tlsKey;     // PEM files; both set = HTTPS
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 2048;
    std::chrono::milliseconds timeout{5000};
    int loopThreads = 2;        // threads running the event loop
    int workers = 32;           // threads for runBlocking
    std::size_t maxQueued = 0;  // blocking calls waiting for a worker; more get 503 (0 = 64 per worker)
};

class HttpServerCore;

class HttpServer {
public:
    HttpServer(HttpServerOptions options, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Opens the listening socket (and loads the TLS files). False with a
    /// message when that fails.
    bool bind(std::string* error);
    /// The port bound.
    int port() const;
    /// Serves until stop(); returns once the requests in flight are answered
    /// and every connection is closed.
    void run();
    /// Stops accepting and closes idle connections; a request being read
    /// still has until its time-out, one being answered is answered. Safe
    /// from any thread, before or during run().
    void stop();

private:
    std::shared_ptr<HttpServerCore> impl_;
};

}  // namespace th::service

// The game service's HTTP front: answers the game's client under /service
// (GET/POST username, GET hints, POST corvaneGame, GET gameData) with JSON
// objects {"success", "message", "data"}, and refuses everything else with
// such an object too ("success": false), storing nothing; GET /health from
// a background probe of the database; with siteDir, a static web site on
// every other path. Database calls run on a worker pool beside the event
// loop (HttpServer). One instance is stateless apart from its rate limits
// and one-second board cache: many can share one database.
//
//   GameService service(config, *storage, hints);
//   std::string error;
//   if (!service.bind(&error)) fail(error);
//   std::thread t([&] { service.run(); });   // serves until stop()
//   ...
//   service.stop(); t.join();                // in-flight requests finish first
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/Storage.h"

namespace th::service {

/// The cookie the game sends with every request.
inline constexpr std::string_view kProtocolCookie = "FyjewYimvbh";
/// The request header that carries the cookie's value from a browser, where
/// page code may not set Cookie; checked exactly like Cookie.
inline constexpr const char* kCookieHeader = "X-Tarnhold-Cookie";

struct ServiceConfig {
    std::string host = "127.0.0.1";           // address to listen on; plain http only on loopback
    int port = 8770;                          // 0 = any free port (see GameService::port)
    std::string tlsCert, tlsKey;              // PEM files; both set = HTTPS
    std::string cookie{kProtocolCookie};      // the Cookie every /service request must carry ("" = no check)
    std::size_t maxBodyBytes = 512 * 1024;    // larger request bodies are refused (a game's record
                                              // takes tens of KB; see GameRecord.h for its own cap)
    int devicePostsPerMinute = 20;            // posts per device (burst of as many); 0 = no limit
    int addressPostsPerMinute = 300;          // posts per client address; 0 = no limit
    std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
    std::vector<std::string> allowedOrigins;  // web pages ("https://host[:port]") allowed to call;
                                              // loopback pages too when listening on loopback
    std::size_t maxHeaderBytes = 16 * 1024;   // request line and headers; more is refused (431)
    int timeoutSeconds = 5;                   // for a whole request to arrive, for its reply to leave,
                                              // and for an idle kept-alive connection to be closed
    int threads = 32;                         // database calls at once (idle connections take none)
    std::string siteDir;                      // a folder served as a web site outside /service ("" = none)
    int boardSize = 100;                      // rows in a board reply
    int boardCacheMillis = 1000;              // a board reply is reused this long, unless a post or
                                              // name change on this instance touched it; 0 = never
    std::string defaultName = "Pellam";       // the board's name for a device without one; nobody may register it
    bool verifiedOnly = false;                // boards show verified games only (else unrecorded ones too,
                                              // marked "verified": false; a recorded game shows once verified)
};

/// One log line per request; never holds cookies, queries or bodies.
using RequestLogger = std::function<void(const std::string& line)>;

/// Reads the hints file: a JSON object {"hints": ["text", ...]}. nullopt
/// with a message when it is missing or malformed.
std::optional<std::vector<std::string>> loadHints(const std::string& path, std::string* error);
/// The hints file that comes with the game's data.
std::string defaultHintsPath();

/// True for 127.x.x.x, ::1 and localhost.
bool isLoopbackHost(std::string_view host);

/// True for a web origin as browsers send it: "http://host" or
/// "https://host", with an optional ":port", nothing after.
bool isWebOrigin(std::string_view origin);

class GameService {
public:
    GameService(ServiceConfig config, Storage& storage, std::vector<std::string> hints, RequestLogger log = {});
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    /// Opens the listening socket. False with a message when the address
    /// cannot be used (busy, plain http off loopback, bad TLS files).
    bool bind(std::string* error);
    /// The port bound (useful after asking for port 0).
    int port() const;
    /// Serves until stop(); returns once every request in flight is answered
    /// and no call of the storage is left running.
    void run();
    /// Stops accepting; safe from any thread, before or during run().
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace th::service

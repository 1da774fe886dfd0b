#include "service/GameService.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "service/RateLimiter.h"

namespace th::service {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxTargetBytes = 1024;  // path and query of one request
constexpr std::size_t kLoggedPathChars = 120;
constexpr int kListenBacklog = 4096;

/// What the request log needs to know about the request on this thread.
struct RequestNote {
    Clock::time_point start{};
    std::string message;
};
thread_local RequestNote note;

/// Text made safe for one log line: control characters become '?', long
/// texts are cut.
std::string loggable(std::string_view text, std::size_t limit) {
    std::string out(text.substr(0, limit));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
    }
    if (text.size() > limit) out += "...";
    return out;
}

/// Compares in time that does not depend on where the texts differ.
bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

void reply(httplib::Response& res, int status, bool success, const std::string& message, Json data = nullptr) {
    res.status = status;
    Json body = {{"success", success}, {"message", message}, {"data", std::move(data)}};
    res.set_content(body.dump(), "application/json");
    note.message = message;
}

std::string utcNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    if (host.substr(0, 4) != "127.") return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

bool isWebOrigin(std::string_view origin) {
    std::string_view rest;
    if (origin.substr(0, 7) == "http://") rest = origin.substr(7);
    else if (origin.substr(0, 8) == "https://") rest = origin.substr(8);
    else return false;
    if (rest.empty() || rest.size() > 255) return false;
    for (char c : rest) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

namespace {

/// The host of a web origin, without scheme and port ("[::1]" keeps its brackets).
std::string_view originHost(std::string_view origin) {
    std::string_view rest = origin.substr(origin.find("://") + 3);
    if (rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

}  // namespace

std::string defaultHintsPath() { return TARNHOLD_SERVICE_HINTS; }

std::optional<std::vector<std::string>> loadHints(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot read the hints file";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    const Json* list = j.is_object() && j.contains("hints") ? &j["hints"] : nullptr;
    if (!list || !list->is_array()) {
        if (error) *error = path + ": expected a JSON object {\"hints\": [\"text\", ...]}";
        return std::nullopt;
    }
    std::vector<std::string> hints;
    for (const Json& h : *list) {
        if (!h.is_string()) {
            if (error) *error = path + ": every hint must be a string";
            return std::nullopt;
        }
        hints.push_back(h.get<std::string>());
    }
    return hints;
}

struct GameService::Impl {
    ServiceConfig config;
    Storage& storage;
    Json hints = Json::array();
    RequestLogger log;
    RateLimiter perDevice, perAddress;
    std::unique_ptr<httplib::Server> server;
    int port = -1;
    int listenSocket = -1;

    /// Board replies by level, each stamped with the level's change count
    /// when its rows were read.
    struct CachedBoard {
        std::string body;
        Clock::time_point built;
        std::uint64_t changes = 0;
        // The rows again, for replies that mark the asking device's own:
        // each row's device and its JSON with "mine" true and false.
        std::vector<std::string> devices, mine, others;
    };
    std::mutex boardMutex;
    std::map<int, CachedBoard> boards;
    std::map<int, std::uint64_t> boardChanges;  // per level; bumped by every change this instance makes

    void boardChanged(std::optional<int> level) {
        std::lock_guard lock(boardMutex);
        if (level) {
            ++boardChanges[*level];
        } else {
            for (int l = 0; l <= 16; ++l) ++boardChanges[l];  // a name shows on every level
        }
    }
    std::atomic<bool> running{false}, stopRequested{false};

    Impl(ServiceConfig c, Storage& s, const std::vector<std::string>& h, RequestLogger l)
        : config(std::move(c)),
          storage(s),
          log(std::move(l)),
          perDevice(config.devicePostsPerMinute),
          perAddress(config.addressPostsPerMinute) {
        for (const auto& body : h) hints.push_back({{"body", body}});
    }

    // --- checks shared by the calls ------------------------------------------

    /// The client's address: the peer, or, when the peer is a trusted proxy
    /// (a load balancer), the last address it put in X-Forwarded-For.
    std::string clientAddress(const httplib::Request& req) const {
        for (const auto& proxy : config.trustedProxies) {
            if (proxy != req.remote_addr) continue;
            std::string forwarded = req.get_header_value("X-Forwarded-For");
            std::string_view last = forwarded;
            if (auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
            last = trimmed(last);
            if (!last.empty() && last.size() <= 64) return std::string(last);
        }
        return req.remote_addr;
    }

    /// Whether header `name` is there once and holds the cookie. The game
    /// sends the bare value; a browser-style "a=b; c" list is accepted when
    /// one of its items is the value.
    bool headerHoldsCookie(const httplib::Request& req, const char* name) const {
        if (req.get_header_value_count(name) != 1) return false;
        const std::string headerText = req.get_header_value(name);
        std::string_view header = headerText;
        bool found = false;
        while (!header.empty()) {
            auto semi = header.find(';');
            std::string_view item = trimmed(header.substr(0, semi));
            found = sameSecret(item, config.cookie) || found;
            header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        }
        return found;
    }

    /// The cookie comes in Cookie (the native game) or in kCookieHeader (the
    /// browser game); whichever of the two is sent must hold it.
    bool cookieAccepted(const httplib::Request& req) const {
        if (config.cookie.empty()) return true;
        bool inCookie = req.has_header("Cookie"), inHeader = req.has_header(kCookieHeader);
        if (!inCookie && !inHeader) return false;
        return (!inCookie || headerHoldsCookie(req, "Cookie")) && (!inHeader || headerHoldsCookie(req, kCookieHeader));
    }

    /// Whether a web page from `origin` may call: one of --allow-origin, or a
    /// loopback page when this instance listens on loopback.
    bool originAllowed(const std::string& origin) const {
        if (!isWebOrigin(origin)) return false;
        for (const auto& allowed : config.allowedOrigins) {
            if (allowed == origin) return true;
        }
        return isLoopbackHost(config.host) && isLoopbackHost(originHost(origin));
    }

    /// Cross-origin requests: an allowed page's origin is echoed so its
    /// browser lets it read the reply; a request from any other page is
    /// refused (true = answered here). A preflight (OPTIONS) is answered
    /// without a cookie, since browsers send none with it.
    bool answerCrossOrigin(const httplib::Request& req, httplib::Response& res) {
        if (!req.has_header("Origin")) {
            if (req.method == "OPTIONS") return reply(res, 405, false, "Use GET or POST."), true;
            return false;
        }
        const std::string origin = req.get_header_value("Origin");
        if (req.get_header_value_count("Origin") != 1 || !originAllowed(origin)) {
            reply(res, 403, false, "This web page is not allowed to call the service.");
            return true;
        }
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
        if (req.method != "OPTIONS") return false;
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", std::string("Content-Type, ") + kCookieHeader);
        res.set_header("Access-Control-Max-Age", "600");
        note.message = "preflight";
        return true;
    }

    /// The request's fields: the query of a GET, the form body of a POST.
    std::optional<FormFields> fields(const httplib::Request& req, httplib::Response& res) const {
        std::string error;
        std::optional<FormFields> f;
        if (req.method == "GET") {
            auto q = req.target.find('?');
            f = parseForm(q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1),
                          &error);
        } else {
            std::string type = req.get_header_value("Content-Type");
            if (type.substr(0, type.find(';')) != "application/x-www-form-urlencoded") {
                reply(res, 415, false, "Send the fields as application/x-www-form-urlencoded.");
                return std::nullopt;
            }
            f = parseForm(req.body, &error);
        }
        if (!f) reply(res, 400, false, error);
        return f;
    }

    /// game_sid, and platform (and device_uid when `withDevice`), checked.
    bool checkCaller(const FormFields& f, httplib::Response& res, bool withDevice) const {
        const std::string* sid = findField(f, "game_sid");
        const std::string* platform = findField(f, "platform");
        const std::string* device = findField(f, "device_uid");
        if (!sid || !platform || (withDevice && !device)) {
            reply(res, 400, false,
                  withDevice ? "Missing game_sid, platform or device_uid." : "Missing game_sid or platform.");
            return false;
        }
        if (*sid != kGameSid) return reply(res, 400, false, "Unknown game."), false;
        if (!isPlatform(*platform)) return reply(res, 400, false, "Malformed platform."), false;
        if (withDevice && !isDeviceUid(*device)) return reply(res, 400, false, "Malformed device identifier."), false;
        return true;
    }

    /// Spends a post from the client's address and device; refuses when either is used up.
    bool postAllowed(const httplib::Request& req, const FormFields& f, httplib::Response& res) {
        const std::string* device = findField(f, "device_uid");
        bool ok = perAddress.allow(clientAddress(req)) && (!device || perDevice.allow(*device));
        if (!ok) reply(res, 429, false, "Too many posts; wait a minute and try again.");
        return ok;
    }

    void storageFailed(httplib::Response& res) {
        reply(res, 503, false, "The service cannot reach its database; try again later.");
    }

    // --- the calls ---------------------------------------------------------------

    void getUsername(const FormFields& f, httplib::Response& res) {
        if (!checkCaller(f, res, true)) return;
        bool failed = false;
        auto name = storage.lookupName(*findField(f, "device_uid"), &failed);
        if (failed) return storageFailed(res);
        if (!name) return reply(res, 200, false, "No user name is registered for this device.", "");
        reply(res, 200, true, "", *name);
    }

    void postUsername(const httplib::Request& req, const FormFields& f, httplib::Response& res) {
        if (!checkCaller(f, res, true) || !postAllowed(req, f, res)) return;
        const std::string* raw = findField(f, "username");
        if (!raw) return reply(res, 400, false, "Missing username.");
        std::string why;
        auto name = normaliseUsername(*raw, &why);
        if (!name) return reply(res, 400, false, why);
        // Every device is shown under the default name until it registers
        // one, so nobody may own it.
        auto defaultName = normaliseUsername(config.defaultName, nullptr);
        if (defaultName && defaultName->key == name->key) {
            return reply(res, 400, false,
                         "Choose a name of your own: \"" + defaultName->name + "\" is every new player's name.");
        }
        switch (storage.registerName(*findField(f, "device_uid"), *findField(f, "platform"), *name)) {
            case StoreResult::Stored:
                boardChanged(std::nullopt);
                return reply(res, 200, true, "User name saved.", name->name);
            case StoreResult::NameTaken: return reply(res, 409, false, "That user name is taken; choose another.");
            case StoreResult::AlreadyStored:
            case StoreResult::Failed: return storageFailed(res);
        }
    }

    void getHints(const FormFields& f, httplib::Response& res) {
        if (!checkCaller(f, res, false)) return;
        reply(res, 200, true, "", hints);
    }

    void postCorvaneGame(const httplib::Request& req, const FormFields& f, httplib::Response& res) {
        if (!checkCaller(f, res, true) || !postAllowed(req, f, res)) return;
        std::string why;
        auto game = readGamePost(f, &why);
        if (!game) return reply(res, 400, false, why);
        // A retried game (its game_id stored before) is answered as the
        // first post was; nothing more is stored.
        switch (storage.storeGame(*game)) {
            case StoreResult::Stored: boardChanged(game->level); return reply(res, 200, true, "Game saved.");
            case StoreResult::AlreadyStored: return reply(res, 200, true, "Game saved.");
            case StoreResult::NameTaken:
            case StoreResult::Failed: return storageFailed(res);
        }
    }

    void getGameData(const FormFields& f, httplib::Response& res) {
        if (!checkCaller(f, res, false)) return;
        const std::string* levelText = findField(f, "level");
        auto level = levelText ? readCount(*levelText) : std::nullopt;
        if (!level || !isKnownLevel(static_cast<int>(*level))) return reply(res, 400, false, "Unknown level.");
        // With the asking device named, each row says whether it is its own.
        const std::string* device = findField(f, "device_uid");
        if (device && !isDeviceUid(*device)) return reply(res, 400, false, "Malformed device identifier.");
        const int l = static_cast<int>(*level);
        auto answer = [&](const CachedBoard& b) {
            res.status = 200;
            note.message.clear();
            if (!device) return res.set_content(b.body, "application/json");
            std::string body = "{\"data\":[";
            for (std::size_t i = 0; i < b.devices.size(); ++i) {
                if (i) body += ',';
                body += b.devices[i] == *device ? b.mine[i] : b.others[i];
            }
            body += "],\"message\":\"\",\"success\":true}";
            res.set_content(body, "application/json");
        };
        std::uint64_t changes = 0;
        {
            std::lock_guard lock(boardMutex);
            changes = boardChanges[l];
            auto it = boards.find(l);
            if (it != boards.end() && it->second.changes == changes &&
                Clock::now() - it->second.built < std::chrono::milliseconds(config.boardCacheMillis)) {
                return answer(it->second);
            }
        }
        Clock::time_point readAt = Clock::now();
        auto rows = storage.board(l, config.boardSize);
        if (!rows) return storageFailed(res);
        // Stamped with the count seen before the read: a change made
        // meanwhile makes the next request read again.
        CachedBoard board{{}, readAt, changes, {}, {}, {}};
        Json data = Json::array();
        for (const BoardRow& r : *rows) {
            Json row = {{"username", r.username.empty() ? config.defaultName : r.username},
                        {"platform", r.platform},
                        {"hits", r.hits},
                        {"taps", r.taps},
                        {"wave", r.wave},
                        {"seconds", r.seconds},
                        {"final_score", r.finalScore}};
            data.push_back(row);
            board.devices.push_back(r.deviceUid);
            row["mine"] = true;
            board.mine.push_back(row.dump());
            row["mine"] = false;
            board.others.push_back(row.dump());
        }
        board.body = Json({{"success", true}, {"message", ""}, {"data", std::move(data)}}).dump();
        answer(board);
        if (config.boardCacheMillis > 0) {
            std::lock_guard lock(boardMutex);
            boards[l] = std::move(board);
        }
    }

    // --- routing -------------------------------------------------------------------

    void handle(const httplib::Request& req, httplib::Response& res) {
        note.start = Clock::now();
        if (req.target.size() > kMaxTargetBytes) return reply(res, 414, false, "Request address too long.");
        if (req.path == "/health") {
            if (req.method != "GET") return reply(res, 405, false, "Use GET.");
            return reply(res, 200, true, "ok");
        }
        struct Route {
            const char* path;
            bool get, post;
        } static constexpr routes[] = {{"/service/username", true, true},
                                       {"/service/hints", true, false},
                                       {"/service/corvaneGame", false, true},
                                       {"/service/gameData", true, false}};
        const Route* route = nullptr;
        for (const Route& r : routes) {
            if (req.path == r.path) route = &r;
        }
        if (!route) return reply(res, 404, false, "Unknown path.");
        if (answerCrossOrigin(req, res)) return;
        bool isGet = req.method == "GET", isPost = req.method == "POST";
        if (!(isGet && route->get) && !(isPost && route->post)) {
            return reply(res, 405, false,
                         route->get && route->post ? "Use GET or POST."
                         : route->get              ? "Use GET."
                                                   : "Use POST.");
        }
        if (!cookieAccepted(req)) return reply(res, 403, false, "This client is not allowed.");
        auto f = fields(req, res);
        if (!f) return;
        std::string_view path = route->path;
        if (path == "/service/username") return isGet ? getUsername(*f, res) : postUsername(req, *f, res);
        if (path == "/service/hints") return getHints(*f, res);
        if (path == "/service/corvaneGame") return postCorvaneGame(req, *f, res);
        getGameData(*f, res);
    }

    void logRequest(const httplib::Request& req, const httplib::Response& res) {
        if (!log) return;
        char ms[32] = "-";
        if (note.start != Clock::time_point{}) {
            std::snprintf(ms, sizeof ms, "%.2fms",
                          std::chrono::duration<double, std::milli>(Clock::now() - note.start).count());
        }
        log(utcNow() + " " + loggable(clientAddress(req), 64) + " " + loggable(req.method, 10) + " " +
            loggable(req.path, kLoggedPathChars) + " " + std::to_string(res.status) + " " + ms + " \"" +
            loggable(note.message, 120) + "\"");
        note = {};
    }
};

GameService::GameService(ServiceConfig config, Storage& storage, std::vector<std::string> hints, RequestLogger log)
    : impl_(std::make_unique<Impl>(std::move(config), storage, hints, std::move(log))) {}

GameService::~GameService() = default;

bool GameService::bind(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const ServiceConfig& c = impl_->config;
    bool tls = !c.tlsCert.empty() || !c.tlsKey.empty();
    if (tls && (c.tlsCert.empty() || c.tlsKey.empty())) return fail("--tls-cert and --tls-key go together");
    if (!tls && !isLoopbackHost(c.host)) {
        return fail("plain http only on a loopback address (127.0.0.1, ::1); give --tls-cert and --tls-key for " +
                    c.host);
    }
    if (tls) {
        auto ssl = std::make_unique<httplib::SSLServer>(c.tlsCert.c_str(), c.tlsKey.c_str());
        if (!ssl->is_valid()) return fail("cannot use the TLS certificate " + c.tlsCert + " and key " + c.tlsKey);
        impl_->server = std::move(ssl);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& s = *impl_->server;
    Impl* impl = impl_.get();
    int threads = std::max(c.threads, 1);
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.set_payload_max_length(c.maxBodyBytes);
    s.set_read_timeout(c.readTimeoutSeconds, 0);
    s.set_write_timeout(c.writeTimeoutSeconds, 0);
    s.set_keep_alive_timeout(c.keepAliveSeconds);
    s.set_keep_alive_max_count(100000);
    s.set_tcp_nodelay(true);
    // The HTTP layer listens with a backlog of 5, which drops connections
    // that arrive in a burst (a load balancer opening its pool, clients
    // reconnecting): the socket is kept here and listened on again with a
    // deep backlog once it is bound.
    s.set_socket_options([impl](int fd) {
        httplib::default_socket_options(fd);
        impl->listenSocket = fd;
    });
    // Every method and path goes to one dispatcher, after the HTTP layer has
    // read the body (within the size cap).
    auto dispatch = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    s.Get(".*", dispatch).Post(".*", dispatch).Put(".*", dispatch).Patch(".*", dispatch).Delete(".*", dispatch);
    s.Options(".*", dispatch);
    // Refusals made by the HTTP layer itself (a malformed request line, an
    // oversized body) get the same kind of reply as ours.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Handled;
        int status = res.status;
        const char* why = status == 413   ? "Request too large."
                          : status == 414 ? "Request address too long."
                          : status == 404 ? "Unknown path."
                                          : "Malformed request.";
        reply(res, status, false, why);
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        reply(res, 500, false, "Internal error.");
    });
    s.set_logger([impl](const httplib::Request& req, const httplib::Response& res) { impl->logRequest(req, res); });

    std::string host = c.host == "localhost" ? "127.0.0.1" : c.host;
    if (!host.empty() && host.front() == '[') host = host.substr(1, host.size() - 2);
    if (c.port == 0) {
        impl_->port = s.bind_to_any_port(host);
        if (impl_->port < 0) return fail("cannot listen on " + c.host);
    } else {
        if (!s.bind_to_port(host, c.port)) return fail("cannot listen on " + c.host + ":" + std::to_string(c.port));
        impl_->port = c.port;
    }
    if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, kListenBacklog);
    return true;
}

int GameService::port() const { return impl_->port; }

void GameService::run() {
    if (!impl_->server) return;
    impl_->running = true;
    if (!impl_->stopRequested) impl_->server->listen_after_bind();
    impl_->running = false;
}

void GameService::stop() {
    if (!impl_->server) return;
    impl_->stopRequested = true;
    // A stop that comes while run() is still starting up waits for the
    // server to be up, so that it is not lost.
    while (impl_->running && !impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server->stop();
}

}  // namespace th::service

#include "service/GameService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "service/GameRecord.h"
#include "service/HttpServer.h"
#include "service/RateLimiter.h"
#include "service/StaticSite.h"

namespace th::service {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxTargetBytes = 1024;  // path and query of one request
constexpr std::size_t kLoggedPathChars = 120;
constexpr int kProbeEveryMillis = 1000;  // how often the database is probed for /health
constexpr int kProbeStaleMillis = 3000;  // a probe not back within this says "down"

/// The message of the reply being made on this thread, for the request log.
struct RequestNote {
    std::string message;
};
// Thread-local because workers handle requests side by side. It works because one request is
// handled, answered and logged on the same thread.
thread_local RequestNote note;

/// Text made safe for one log line: control characters become '?', long
/// texts are cut.
std::string loggable(std::string_view text, std::size_t limit) {
    // With limit 10, a text of 25 characters becomes its first 10 plus "...", so 13 in all; a text
    // of exactly 10 stays whole.
    std::string out(text.substr(0, limit));
    for (char& c : out) {
        // The cast keeps UTF-8 bytes from 0x80 up: as a signed char they would be negative and
        // count as control characters. Quotes are replaced because logRequest puts the message
        // between quotes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
    }
    if (text.size() > limit) out += "...";
    return out;
}

/// Compares in time that does not depend on where the texts differ.
bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered in one byte instead of returning at the first, so the loop runs
    // over the full length for every pair of equal size.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

void reply(HttpResponse& res, int status, bool success, const std::string& message, Json data = nullptr) {
    res.status = status;
    Json body = {{"success", success}, {"message", message}, {"data", std::move(data)}};
    res.setContent(body.dump(), "application/json");
    note.message = message;
}

std::string utcNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder leaves the milliseconds within the second: 1234567 % 1000 gives 567, printed
    // as ".567".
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

// Checks the form scheme, host and optional port. A slash is not among the accepted characters, so
// an origin with a path or a trailing slash is refused, as is the literal "null" that browsers
// send for pages without an origin. Spaces and control characters are refused too, which matters
// because the origin is echoed in a response header.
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

// All or nothing: one entry that is not a string rejects the whole list. An empty array is valid
// and gives an empty list. `error` may be null when the caller does not want the reason.
std::optional<std::vector<std::string>> loadHints(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot read the hints file";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value. That is not an object,
    // so it ends in the same error as a file of the wrong shape.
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
    std::unique_ptr<StaticSite> site;  // --site; null = none
    std::unique_ptr<HttpServer> server;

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
    std::map<int, std::shared_ptr<const CachedBoard>> boards;
    std::map<int, std::uint64_t> boardChanges;  // per level; bumped by every change this instance makes

    void boardChanged(std::optional<int> level) {
        std::lock_guard lock(boardMutex);
        if (level) {
            ++boardChanges[*level];
        } else {
            for (int l = 0; l <= 16; ++l) ++boardChanges[l];  // a name shows on every level
        }
    }

    // The limiters read the member `config`, not the parameter `c`, which has been moved from by
    // then. This relies on `config` being declared before them, since members are initialised in
    // order of declaration.
    Impl(ServiceConfig c, Storage& s, const std::vector<std::string>& h, RequestLogger l)
        : config(std::move(c)),
          storage(s),
          log(std::move(l)),
          perDevice(config.devicePostsPerMinute),
          perAddress(config.addressPostsPerMinute) {
        // Each hint text is stored as an object {"body": text}, the form in which getHints sends
        // it.
        for (const auto& body : h) hints.push_back({{"body", body}});
    }

    // --- checks shared by the calls ------------------------------------------

    /// The client's address: the peer, or, when the peer is a trusted proxy
    /// (a load balancer), the last address it put in X-Forwarded-For.
    std::string clientAddress(const HttpRequest& req) const {
        for (const auto& proxy : config.trustedProxies) {
            if (proxy != req.remoteAddress) continue;
            std::string forwarded = req.header("X-Forwarded-For");
            std::string_view last = forwarded;
            if (auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
            last = trimmed(last);
            if (!last.empty() && last.size() <= 64) return std::string(last);
        }
        return req.remoteAddress;
    }

    /// Whether header `name` is there once and holds the cookie. The game
    /// sends the bare value; a browser-style "a=b; c" list is accepted when
    /// one of its items is the value.
    bool headerHoldsCookie(const HttpRequest& req, const char* name) const {
        if (req.headerCount(name) != 1) return false;
        const std::string headerText = req.header(name);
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
    bool cookieAccepted(const HttpRequest& req) const {
        if (config.cookie.empty()) return true;
        bool inCookie = req.hasHeader("Cookie"), inHeader = req.hasHeader(kCookieHeader);
        if (!inCookie && !inHeader) return false;
        return (!inCookie || headerHoldsCookie(req, "Cookie")) && (!inHeader || headerHoldsCookie(req, kCookieHeader));
    }

    /// Whether a web page from `origin` may call: one of --allow-origin, the
    /// site this instance serves, or a loopback page when this instance
    /// listens on loopback.
    bool originAllowed(const std::string& origin, const HttpRequest& req) const {
        if (!isWebOrigin(origin)) return false;
        for (const auto& allowed : config.allowedOrigins) {
            if (allowed == origin) return true;
        }
        // The page of our own --site, which browsers name in the Origin of
        // their posts too: whatever name the player reached us by.
        if (site && req.headerCount("Host") == 1 &&
            origin == (config.tlsCert.empty() ? "http://" : "https://") + req.header("Host")) {
            return true;
        }
        return isLoopbackHost(config.host) && isLoopbackHost(originHost(origin));
    }

    /// Cross-origin requests: an allowed page's origin is echoed so its
    /// browser lets it read the reply; a request from any other page is
    /// refused (true = answered here). A preflight (OPTIONS) is answered
    /// without a cookie, since browsers send none with it.
    bool answerCrossOrigin(const HttpRequest& req, HttpResponse& res) {
        if (!req.hasHeader("Origin")) {
            if (req.method == "OPTIONS") return reply(res, 405, false, "Use GET or POST."), true;
            return false;
        }
        const std::string origin = req.header("Origin");
        if (req.headerCount("Origin") != 1 || !originAllowed(origin, req)) {
            reply(res, 403, false, "This web page is not allowed to call the service.");
            return true;
        }
        res.setHeader("Access-Control-Allow-Origin", origin);
        res.setHeader("Vary", "Origin");
        if (req.method != "OPTIONS") return false;
        res.status = 204;
        res.setHeader("Access-Control-Allow-Methods", "GET, POST");
        res.setHeader("Access-Control-Allow-Headers", std::string("Content-Type, ") + kCookieHeader);
        res.setHeader("Access-Control-Max-Age", "600");
        note.message = "preflight";
        return true;
    }

    /// The request's fields: the query of a GET, the form body of a POST.
    std::optional<FormFields> fields(const HttpRequest& req, HttpResponse& res) const {
        std::string error;
        std::optional<FormFields> f;
        if (req.method == "GET") {
            auto q = req.target.find('?');
            f = parseForm(q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1),
                          &error);
        } else {
            std::string type = req.header("Content-Type");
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
    bool checkCaller(const FormFields& f, HttpResponse& res, bool withDevice) const {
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
    bool postAllowed(const HttpRequest& req, const FormFields& f, HttpResponse& res) {
        const std::string* device = findField(f, "device_uid");
        bool ok = perAddress.allow(clientAddress(req)) && (!device || perDevice.allow(*device));
        if (!ok) reply(res, 429, false, "Too many posts; wait a minute and try again.");
        return ok;
    }

    void storageFailed(HttpResponse& res) {
        reply(res, 503, false, "The service cannot reach its database; try again later.");
    }

    // --- the calls ---------------------------------------------------------------

    void getUsername(const FormFields& f, HttpResponse& res) {
        if (!checkCaller(f, res, true)) return;
        bool failed = false;
        auto name = storage.lookupName(*findField(f, "device_uid"), &failed);
        if (failed) return storageFailed(res);
        if (!name) return reply(res, 200, false, "No user name is registered for this device.", "");
        reply(res, 200, true, "", *name);
    }

    void postUsername(const HttpRequest& req, const FormFields& f, HttpResponse& res) {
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

    void getHints(const FormFields& f, HttpResponse& res) {
        if (!checkCaller(f, res, false)) return;
        reply(res, 200, true, "", hints);
    }

    void postCorvaneGame(const HttpRequest& req, const FormFields& f, HttpResponse& res) {
        if (!checkCaller(f, res, true) || !postAllowed(req, f, res)) return;
        std::string why;
        auto game = readGamePost(f, &why);
        if (!game) return reply(res, 400, false, why);
        if (const std::string* record = findField(f, "record")) attachRecord(*game, *record);
        // A retried game (its game_id stored before) is answered as the
        // first post was; nothing more is stored.
        switch (storage.storeGame(*game)) {
            case StoreResult::Stored:
                boardChanged(game->level);
                if (game->state == VerifyState::Refused)
                    return reply(res, 200, true, "Game saved; its record cannot be verified: " + game->refusal + ".");
                return reply(res, 200, true, "Game saved.");
            case StoreResult::AlreadyStored: return reply(res, 200, true, "Game saved.");
            case StoreResult::NameTaken:
            case StoreResult::Failed: return storageFailed(res);
        }
    }

    /// A posted record: the game waits for a verifier, or, when its record
    /// cannot be what the game was (unreadable, of another level), is
    /// refused at once: stored (the player's post is not lost) and never shown.
    void attachRecord(GamePost& game, const std::string& field) {
        std::string why;
        auto header = readPostedRecordHeader(field, &why);
        if (header && header->scene != game.level) {
            why = "the record is of scene " + std::to_string(header->scene) + ", the game of level " +
                  std::to_string(game.level);
            header.reset();
        }
        if (!header) {
            game.state = VerifyState::Refused;
            game.refusal = why;
            if (log) log(utcNow() + " refused a recorded game of device " + game.deviceUid + ": " + why);
            return;
        }
        game.state = VerifyState::Pending;
        game.record = field;
        game.recordVersion = header->version;
        game.recordData = header->data;
    }

    void getGameData(const FormFields& f, HttpResponse& res) {
        if (!checkCaller(f, res, false)) return;
        const std::string* levelText = findField(f, "level");
        auto level = levelText ? readCount(*levelText) : std::nullopt;
        if (!level || !isKnownLevel(static_cast<int>(*level))) return reply(res, 400, false, "Unknown level.");
        // With the asking device named, each row says whether it is its own.
        const std::string* device = findField(f, "device_uid");
        if (device && !isDeviceUid(*device)) return reply(res, 400, false, "Malformed device identifier.");
        const int l = static_cast<int>(*level);
        std::shared_ptr<const CachedBoard> board = freshBoard(l);
        if (!board) board = readBoardTogether(l);
        if (!board) return storageFailed(res);
        answerBoard(*board, device, res);
    }

    /// A board reply from a level's rows; `device` (may be null) marks its own.
    void answerBoard(const CachedBoard& b, const std::string* device, HttpResponse& res) {
        res.status = 200;
        note.message.clear();
        if (!device) return res.setContent(b.body, "application/json");
        std::string body = "{\"data\":[";
        for (std::size_t i = 0; i < b.devices.size(); ++i) {
            if (i) body += ',';
            body += b.devices[i] == *device ? b.mine[i] : b.others[i];
        }
        body += "],\"message\":\"\",\"success\":true}";
        res.setContent(std::move(body), "application/json");
    }

    /// Reads a level's board from the database (and keeps it while the
    /// cache allows); null when the database could not answer.
    std::shared_ptr<const CachedBoard> readBoard(int l) {
        std::uint64_t changes = 0;
        {
            std::lock_guard lock(boardMutex);
            changes = boardChanges[l];
        }
        Clock::time_point readAt = Clock::now();
        auto rows =
            config.verifiedOnly ? storage.verifiedBoard(l, config.boardSize) : storage.board(l, config.boardSize);
        if (!rows) return nullptr;
        // Stamped with the count seen before the read: a change made
        // meanwhile makes the next request read again.
        auto board = std::make_shared<CachedBoard>(CachedBoard{{}, readAt, changes, {}, {}, {}});
        Json data = Json::array();
        for (const BoardRow& r : *rows) {
            Json row = {{"username", r.username.empty() ? config.defaultName : r.username},
                        {"platform", r.platform},
                        {"hits", r.hits},
                        {"taps", r.taps},
                        {"wave", r.wave},
                        {"seconds", r.seconds},
                        {"final_score", r.finalScore},
                        {"verified", r.verified}};
            data.push_back(row);
            board->devices.push_back(r.deviceUid);
            row["mine"] = true;
            board->mine.push_back(row.dump());
            row["mine"] = false;
            board->others.push_back(row.dump());
        }
        board->body = Json({{"success", true}, {"message", ""}, {"data", std::move(data)}}).dump();
        if (config.boardCacheMillis > 0) {
            std::lock_guard lock(boardMutex);
            boards[l] = board;
        }
        return board;
    }

    // --- routing -------------------------------------------------------------------

    struct Route {
        const char* path;
        bool get, post;
    };
    static const Route* findRoute(std::string_view path) {
        static constexpr Route routes[] = {{"/service/username", true, true},
                                           {"/service/hints", true, false},
                                           {"/service/corvaneGame", false, true},
                                           {"/service/gameData", true, false}};
        for (const Route& r : routes) {
            if (path == r.path) return &r;
        }
        return nullptr;
    }
    static bool routeTakes(const Route* route, std::string_view method) {
        return route && ((method == "GET" && route->get) || (method == "POST" && route->post));
    }
    /// Paths the static site answers (when there is one): all but the service's.
    bool sitePath(std::string_view path) const {
        return site && path != "/health" && path != "/service" && path.substr(0, 9) != "/service/";
    }

    /// Everything up to the call itself: the address, path, page, method,
    /// cookie and fields. The fields of a request to go on with; nullopt
    /// when `res` holds the answer.
    std::optional<FormFields> admit(const HttpRequest& req, HttpResponse& res, const Route*& route) {
        if (req.target.size() > kMaxTargetBytes)
            return reply(res, 414, false, "Request address too long."), std::nullopt;
        if (req.path == "/health") {
            if (req.method != "GET") return reply(res, 405, false, "Use GET."), std::nullopt;
            answerHealth(res);
            return std::nullopt;
        }
        route = findRoute(req.path);
        if (!route) return reply(res, 404, false, "Unknown path."), std::nullopt;
        if (answerCrossOrigin(req, res)) return std::nullopt;
        bool isGet = req.method == "GET", isPost = req.method == "POST";
        if (!(isGet && route->get) && !(isPost && route->post)) {
            reply(res, 405, false,
                  route->get && route->post ? "Use GET or POST."
                  : route->get              ? "Use GET."
                                            : "Use POST.");
            return std::nullopt;
        }
        if (!cookieAccepted(req)) return reply(res, 403, false, "This client is not allowed."), std::nullopt;
        return fields(req, res);
    }

    /// Answers a whole request; may block on the database.
    void handle(const HttpRequest& req, HttpResponse& res) {
        const Route* route = nullptr;
        auto f = admit(req, res, route);
        if (!f) return;
        bool isGet = req.method == "GET";
        std::string_view path = route->path;
        if (path == "/service/username") return isGet ? getUsername(*f, res) : postUsername(req, *f, res);
        if (path == "/service/hints") return getHints(*f, res);
        if (path == "/service/corvaneGame") return postCorvaneGame(req, *f, res);
        getGameData(*f, res);
    }

    /// The board of a level while it is fresh; null when it must be read.
    std::shared_ptr<const CachedBoard> freshBoard(int level) {
        std::lock_guard lock(boardMutex);
        auto it = boards.find(level);
        if (it == boards.end() || it->second->changes != boardChanges[level] ||
            Clock::now() - it->second->built >= std::chrono::milliseconds(config.boardCacheMillis)) {
            return nullptr;
        }
        return it->second;
    }

    /// On the event loop, once the headers are in: requests that a path
    /// does not take (wrong method, unknown path, preflight, health) are
    /// answered at once, without waiting for a body.
    std::optional<HttpResponse> onHeaders(const HttpRequest& req) {
        if (sitePath(req.path)) {
            if (req.method == "GET" || req.method == "HEAD") return std::nullopt;
            HttpResponse res;
            reply(res, 405, false, "Use GET.");
            return finish(res);
        }
        if (req.target.size() <= kMaxTargetBytes && routeTakes(findRoute(req.path), req.method)) return std::nullopt;
        HttpResponse res;
        handle(req, res);
        return finish(res);
    }

    /// On the event loop, the whole request: what needs no database is
    /// answered here (hints, a fresh board, files in memory); nullopt sends
    /// the request to a worker.
    std::optional<HttpResponse> onRequest(const HttpRequest& req) {
        HttpResponse res;
        if (sitePath(req.path)) {
            auto r = site->serve(req, false);
            if (r) finishSite(*r);
            return r;
        }
        if (req.path == "/service/hints") {
            handle(req, res);
            return finish(res);
        }
        if (req.path != "/service/gameData") return std::nullopt;
        const Route* route = nullptr;
        auto f = admit(req, res, route);
        if (!f || !checkCaller(*f, res, false)) return finish(res);
        const std::string* levelText = findField(*f, "level");
        const int level = static_cast<int>((levelText ? readCount(*levelText) : std::nullopt).value_or(-1));
        const std::string* device = findField(*f, "device_uid");
        auto board = isKnownLevel(level) && (!device || isDeviceUid(*device)) ? freshBoard(level) : nullptr;
        if (!board) {
            note = {};
            return std::nullopt;  // read (or refused) on a worker
        }
        answerBoard(*board, device, res);
        return finish(res);
    }

    HttpResponse runBlocking(const HttpRequest& req) {
        HttpResponse res;
        if (sitePath(req.path)) {
            res = *site->serve(req, true);
            finishSite(res);
            return res;
        }
        return answer(req);
    }

    HttpResponse answer(const HttpRequest& req) {
        HttpResponse res;
        try {
            handle(req, res);
        } catch (const std::exception&) {
            res = {};
            reply(res, 500, false, "Internal error.");
        }
        return finish(res);
    }

    /// The level of a board request that passes every check, whose reply
    /// therefore depends on nothing else; nullopt for any other.

    /// Board reads of one level, one at a time: requests that come while one
    /// runs share the next, which starts after all of them arrived, so that
    /// each still sees every game stored before it asked. After each post
    /// the board must be read again; with players posting and then looking
    /// at the board, this keeps it to one read per level at a time however
    /// many look. What is shared is the rows: each request makes its own
    /// reply (its device's rows marked, its page's origin named).
    struct BoardFlight {
        std::uint64_t started = 0, done = 0;        // reads begun and finished
        std::shared_ptr<const CachedBoard> result;  // of the last one finished; null: it failed
    };
    std::mutex flightMutex;
    std::condition_variable flightDone;
    std::map<int, BoardFlight> flights;

    std::shared_ptr<const CachedBoard> readBoardTogether(int level) {
        std::unique_lock lock(flightMutex);
        BoardFlight& f = flights[level];
        const std::uint64_t mine = f.started + 1;  // the first read to begin from now on
        while (f.done < mine) {
            if (f.started != f.done) {
                flightDone.wait(lock);
                continue;
            }
            f.started = mine;
            lock.unlock();
            auto r = readBoard(level);
            lock.lock();
            f.result = std::move(r);
            f.done = mine;
            flightDone.notify_all();
        }
        return f.result;
    }

    /// Moves the thread's log note into the reply.
    static HttpResponse finish(HttpResponse& res) {
        res.logMessage = std::move(note.message);
        note = {};
        return std::move(res);
    }
    static void finishSite(HttpResponse&) { note = {}; }

    void logRequest(const HttpRequest& req, const HttpResponse& res, double millis) {
        if (!log) return;
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.2fms", millis);
        log(utcNow() + " " + loggable(req.remoteAddress.empty() ? "-" : clientAddress(req), 64) + " " +
            loggable(req.method.empty() ? "-" : req.method, 10) + " " +
            loggable(req.path.empty() ? "-" : req.path, kLoggedPathChars) + " " + std::to_string(res.status) + " " +
            ms + " \"" + loggable(res.logMessage, 120) + "\"");
    }

    // --- health ----------------------------------------------------------------------

    /// The database's state as the probe last saw it; `/health` answers from
    /// it, never from the database itself.
    std::atomic<bool> probeSaidUp{true};
    std::atomic<std::int64_t> lastUpMillis{0};
    std::thread probe;
    std::mutex probeMutex;
    std::condition_variable probeWake;
    bool probeStop = false;

    static std::int64_t nowMillis() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void startProbe() {
        lastUpMillis = nowMillis();
        probe = std::thread([this] {
            std::unique_lock lock(probeMutex);
            while (!probeStop) {
                lock.unlock();
                bool up = storage.reachable();
                probeSaidUp = up;
                if (up) lastUpMillis = nowMillis();
                lock.lock();
                probeWake.wait_for(lock, std::chrono::milliseconds(kProbeEveryMillis), [this] { return probeStop; });
            }
        });
    }
    void stopProbe() {
        {
            std::lock_guard lock(probeMutex);
            probeStop = true;
        }
        probeWake.notify_all();
        if (probe.joinable()) probe.join();
    }
    /// Up when the last probe reached the database and it was not long ago:
    /// a probe stuck on a hung database makes the state go down too.
    bool databaseUp() const { return probeSaidUp && nowMillis() - lastUpMillis <= kProbeStaleMillis; }
    void answerHealth(HttpResponse& res) const {
        if (databaseUp()) return reply(res, 200, true, "ok", {{"database", "up"}});
        reply(res, 503, false, "database unreachable", {{"database", "down"}});
    }
};

GameService::GameService(ServiceConfig config, Storage& storage, std::vector<std::string> hints, RequestLogger log)
    : impl_(std::make_unique<Impl>(std::move(config), storage, hints, std::move(log))) {}

GameService::~GameService() {
    stop();
    impl_->stopProbe();
    impl_->server.reset();
}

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
    if (!c.siteDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(c.siteDir, ec)) return fail("--site " + c.siteDir + ": not a folder");
        impl_->site = std::make_unique<StaticSite>(c.siteDir);
    }
    HttpServerOptions o;
    o.host = c.host;
    o.port = c.port;
    o.tlsCert = c.tlsCert;
    o.tlsKey = c.tlsKey;
    o.maxHeaderBytes = c.maxHeaderBytes;
    o.maxBodyBytes = c.maxBodyBytes;
    o.timeout = std::chrono::seconds(std::max(c.timeoutSeconds, 1));
    o.workers = std::max(c.threads, 1);
    o.loopThreads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 8);
    Impl* impl = impl_.get();
    HttpHandler h;
    h.onHeaders = [impl](const HttpRequest& req) { return impl->onHeaders(req); };
    h.onRequest = [impl](const HttpRequest& req) { return impl->onRequest(req); };
    h.runBlocking = [impl](const HttpRequest& req) { return impl->runBlocking(req); };
    h.refusal = [](int status, const std::string& message) {
        HttpResponse res;
        reply(res, status, false, message);
        return Impl::finish(res);
    };
    h.logged = [impl](const HttpRequest& req, const HttpResponse& res, double ms) { impl->logRequest(req, res, ms); };
    impl_->server = std::make_unique<HttpServer>(o, std::move(h));
    if (!impl_->server->bind(error)) return false;
    impl_->startProbe();
    return true;
}

int GameService::port() const { return impl_->server ? impl_->server->port() : -1; }

void GameService::run() {
    if (impl_->server) impl_->server->run();
    impl_->stopProbe();  // the storage may go once run() has returned
}

void GameService::stop() {
    if (impl_->server) impl_->server->stop();
}

}  // namespace th::service

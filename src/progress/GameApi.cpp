#include "progress/GameApi.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "game/GameRecord.h"
#include "game/RunState.h"
#include "game/SingleInstance.h"
#include "game/Session.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/net/DeviceId.h"
#include "platform/net/JsonReader.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

TH_COMPONENT(GameApi) {
    type.field("requestTimeout", &GameApi::requestTimeout).field("connectTimeout", &GameApi::connectTimeout);
}

namespace {
struct ApiPlatform {
    std::string text;
};
}  // namespace

std::string& GameApi::platform() { return game::runState<ApiPlatform>().text; }

namespace {

constexpr const char* kGameSid = "tarnhold";
constexpr const char* kGameMode = "corvane";
constexpr const char* kGameDataLevel = "7";
constexpr const char* kUserAgent = "DefaultBrowser";
constexpr const char* kProtocolCookie = "FyjewYimvbh";  // what the service expects when nothing else is set
constexpr std::size_t kLoggedReplyChars = 500;          // a logged reply text is cut here

/// Text from the service or the transport, made safe for one log line: the
/// cookie (which a misbehaving server might echo) is blanked out, control
/// characters become '?', and long texts are cut.
std::string loggable(const std::string& text) {
    std::string out = text;
    const std::string cookie = gameApiCookie();
    if (!cookie.empty()) {
        for (auto at = out.find(cookie); at != std::string::npos; at = out.find(cookie, at + 8)) {
            out.replace(at, cookie.size(), "(cookie)");
        }
    }
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    if (out.size() > kLoggedReplyChars) {
        out = out.substr(0, kLoggedReplyChars) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

/// Reads a reply into a record; on failure logs the reader's message, then
/// the reply text.
template <class R>
std::optional<R> readReply(const th::JsonRecordReader<R>& reader, const std::string& text) {
    R record;
    std::string error;
    if (!reader.fill(record, text, &error)) {
        th::logError("game service reply unreadable: " + loggable(error));
        th::logError("game service reply text: \"" + loggable(text) + "\"");
        return std::nullopt;
    }
    record.json = text;
    return record;
}

std::string platformText() {
    return game::running() && !GameApi::platform().empty() ? GameApi::platform() : GameApi::getPlatform();
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (host.rfind("127.", 0) != 0) return false;
    for (char c : host) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    }
    return true;
}

}  // namespace

/// Cleared when the routine is dropped before its reply (its object was
/// deactivated or destroyed): the transfer is cancelled and the kind's mark
/// is cleared, so that later calls of the kind are not held back for ever;
/// an outbox game stays in the outbox for the next send.
struct GameApi::RunningRequest {
    th::Ref<GameApi> api;
    std::string key;
    bool fromOutbox = false;
    std::shared_ptr<th::HttpCall> call;
    bool finished = false;

    RunningRequest(GameApi* owner, std::string k, bool outbox) : api(owner), key(std::move(k)), fromOutbox(outbox) {}
    RunningRequest(const RunningRequest&) = delete;
    RunningRequest& operator=(const RunningRequest&) = delete;
    ~RunningRequest() {
        if (finished) return;
        if (call) call->cancel();
        GameApi* a = api.get();
        if (!a) return;
        a->callStatuses[key] = false;
        if (fromOutbox) a->outboxDropped();
    }
};

// --- reply records ----------------------------------------------------------------

std::optional<ApiResponse> ApiResponse::FromJSON(const std::string& json) {
    static const th::JsonRecordReader<ApiResponse> reader = th::JsonRecordReader<ApiResponse>()
                                                                .field("success", &ApiResponse::success)
                                                                .field("message", &ApiResponse::message);
    return readReply(reader, json);
}

ApiResponse ApiResponse::noReply() {
    ApiResponse r;
    r.absent = true;
    return r;
}

std::optional<ApiGetUsername> ApiGetUsername::FromJSON(const std::string& json) {
    static const th::JsonRecordReader<ApiGetUsername> reader = th::JsonRecordReader<ApiGetUsername>()
                                                                   .field("success", &ApiGetUsername::success)
                                                                   .field("message", &ApiGetUsername::message)
                                                                   .field("data", &ApiGetUsername::data);
    return readReply(reader, json);
}

// --- addresses and keys -----------------------------------------------------------

std::string gameApiCookie() {
    std::string cookie = th::Settings::get("service.cookie");
    return cookie.empty() ? kProtocolCookie : cookie;
}

int gameApiWholeNumber(float value) {
    // A plain cast is undefined for NaN and values outside the int range.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::string gameApiCallKey(th::HttpMethod method, const std::string& path) {
    std::string key = method == th::HttpMethod::Post ? "post" : "get";
    if (!path.empty()) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        key += path.substr(1);
    }
    return key;
}

bool gameApiAddressAllowed(const std::string& url) {
    std::string u = lowered(url);
    if (u.rfind("https://", 0) == 0) return u.size() > 8;
    if (u.rfind("http://", 0) != 0) return false;
    std::string authority = u.substr(7, u.find_first_of("/?#", 7) - 7);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        host = authority.substr(0, authority.find(']') + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return isLoopbackHost(host);
}

// --- single instance --------------------------------------------------------------

GameApi::GameApi() : service_url(th::Settings::get("service.baseUrl")) {
    while (!service_url.empty() && service_url.back() == '/') service_url.pop_back();
}

GameApi* GameApi::instance() { return game::SingleInstance<GameApi>::find(); }

void GameApi::awake() {
    if (!game::SingleInstance<GameApi>::claim(*this)) {
        th::destroy(gameObject());
        return;
    }
    getPlatform();
    // Games left unsent by an earlier run go out from the first frame on.
    outbox_ = GameOutbox::Load();
}

void GameApi::start() { getPlatform(); }

void GameApi::update() { sendFromOutbox(); }

float GameApi::outboxRetryIn() const { return std::max(0.0f, outboxRetryAt_ - th::Time::realTime()); }

std::string GameApi::getPlatform() {
    std::string p;
#if defined(_WIN32)
    p += "Windows";
#elif defined(__ANDROID__)
    p += "Android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    p += "iPhone";
#else
    p += "OSX";
#endif
#elif defined(__EMSCRIPTEN__)
    p += "WebGL";
#elif defined(__linux__)
    p += "Linux";
#endif
    if (game::running()) platform() = p;
    return p;
}

// --- calls ------------------------------------------------------------------------

void GameApi::postUsername(const std::string& username, th::GameObject* waiting) {
    call(th::HttpMethod::Post, "username",
         {{"device_uid", th::deviceIdentifier()},
          {"username", username},
          {"platform", platformText()},
          {"game_sid", kGameSid}},
         waiting);
}

void GameApi::getUsername(th::GameObject* waiting) {
    call(th::HttpMethod::Get, "username",
         {{"device_uid", th::deviceIdentifier()}, {"platform", platformText()}, {"game_sid", kGameSid}}, waiting);
}

void GameApi::getHints(th::GameObject* waiting) {
    call(th::HttpMethod::Get, "hints", {{"platform", platformText()}, {"game_sid", kGameSid}}, waiting);
}

void GameApi::sendCorvaneGame(int level, int score, int wave, int seconds, int taps, int hits, int bonus,
                              int final_score, th::GameObject* waiting, std::string record) {
    const game::Session* session = game::currentSession();
    OutboxGame game;
    game.gameId = GameOutbox::newGameId();
    game.fields = {{"device_uid", th::deviceIdentifier()},
                   {"username", session ? session->currentUsername() : std::string()},
                   {"platform", platformText()},
                   {"game_sid", kGameSid},
                   {"mode", kGameMode},
                   {"level", std::to_string(level)},
                   {"score", std::to_string(score)},
                   {"wave", std::to_string(wave)},
                   {"seconds", std::to_string(seconds)},
                   {"taps", std::to_string(taps)},
                   {"hits", std::to_string(hits)},
                   {"bonus", std::to_string(bonus)},
                   {"final_score", std::to_string(final_score)},
                   {"game_id", game.gameId}};
    if (!record.empty()) game.fields.emplace_back(GameOutbox::recordField, std::move(record));
    const std::string key = gameApiCallKey(th::HttpMethod::Post, "corvaneGame");
    if (waiting) waitingObjects[key].emplace_back(waiting);
    callStatuses.try_emplace(key, false);
    outbox_.add(std::move(game));
    // A new game is worth a try at once, whatever the wait; the oldest
    // game still goes first.
    outboxRetryAt_ = 0;
    sendFromOutbox();
}

void GameApi::getGameData(th::GameObject* waiting) {
    call(th::HttpMethod::Get, "gameData",
         {{"platform", platformText()},
          {"game_sid", kGameSid},
          {"level", kGameDataLevel},
          {"device_uid", th::deviceIdentifier()}},
         waiting);
}

void GameApi::sendFinishedGame(const game::PlayerTally& player, th::GameObject* waiting) {
    const game::LevelInfo* level = game::currentLevel();
    game::GameRecord& kept = game::levelRecord();
    kept.finish();
    std::string record = kept.complete() ? game::base64Encode(kept.compressed()) : std::string();
    // One game, one record: a second post of the same level (a cheat after
    // the end) goes without it.
    kept.clear();
    sendCorvaneGame(th::world().activeSceneBuildIndex(), gameApiWholeNumber(player.getScore()), player.getWave(),
                    level ? gameApiWholeNumber(level->playTime()) : 0, player.getTaps(), player.getHits(),
                    gameApiWholeNumber(player.getFinalScore() - player.getScore()),
                    gameApiWholeNumber(player.getFinalScore()), waiting, std::move(record));
}

void GameApi::call(th::HttpMethod method, const std::string& path, th::HttpFields fields, th::GameObject* waiting) {
    std::string key = gameApiCallKey(method, path);
    if (waiting) waitingObjects[key].emplace_back(waiting);
    auto status = callStatuses.find(key);
    if (status != callStatuses.end() && status->second) return;  // the first reply serves this caller too
    if (status == callStatuses.end()) callStatuses[key] = true;
    startRoutine(request(method, path, std::move(fields), {}));
}

// --- outbox -----------------------------------------------------------------------

void GameApi::sendFromOutbox() {
    if (outboxSending_ || outbox_.empty() || th::Time::realTime() < outboxRetryAt_) return;
    if (!gameObject()->activeInHierarchy()) return;  // a routine would not run
    const OutboxGame& game = outbox_.games().front();
    outboxSending_ = true;
    callStatuses[gameApiCallKey(th::HttpMethod::Post, "corvaneGame")] = true;
    startRoutine(request(th::HttpMethod::Post, "corvaneGame", game.fields, game.gameId));
}

bool GameApi::outboxAnswered(const std::string& gameId, const Reply& reply) {
    outboxSending_ = false;
    // A service that takes no request this large (413) still takes the
    // game without its record: it goes again at once, unverified, and its
    // waiting objects hear of that send instead.
    if (reply.status == 413 && outbox_.dropRecord(gameId)) {
        th::logWarning("game service took no record with game " + gameId + " (HTTP 413); it goes without it");
        outboxRetryAt_ = 0;
        return false;
    }
    if (ApiResponse::definiteStatus(reply.status)) {
        if (reply.status >= 400) {
            // Read quietly: the completion below logs a reply it cannot read.
            std::string message;
            if (reply.text) {
                if (const std::optional<th::Json> tree = th::parseJson(*reply.text); tree && tree->is_object()) {
                    message = th::jsonMemberText(*tree, "message");
                }
            }
            th::logWarning("game service refused game " + gameId + " for good (HTTP " + std::to_string(reply.status) +
                           "): \"" + loggable(message) + "\"; it is dropped");
        }
        outbox_.remove(gameId);
        outboxWait_ = 0;
        outboxRetryAt_ = 0;  // the next one goes at once
        return true;
    }
    outboxWait_ = outboxWait_ == 0 ? retryFirstSeconds : std::min(outboxWait_ * 2, retryMaxSeconds);
    outboxRetryAt_ = th::Time::realTime() + outboxWait_;
    const std::string why = reply.status == 0 ? "no answer" : "HTTP " + std::to_string(reply.status);
    th::logInfo("game service: game " + gameId + " kept in the outbox (" + why + "); next try in " +
                std::to_string(static_cast<int>(outboxWait_)) + " s");
    return true;
}

void GameApi::outboxDropped() {
    outboxSending_ = false;
    outboxRetryAt_ = 0;
}

// --- request routine --------------------------------------------------------------

th::Routine GameApi::request(th::HttpMethod method, std::string path, th::HttpFields fields, std::string gameId) {
    RunningRequest running(this, gameApiCallKey(method, path), !gameId.empty());

    th::HttpRequest req;
    req.method = method;
    req.url = service_url + "/" + path;
    if (method == th::HttpMethod::Post) {
        req.form = std::move(fields);
    } else {
        // Every value is a plain token today; encoding keeps the query
        // well-formed should one ever carry anything else.
        req.url += "?" + th::formUrlEncode(fields);
    }
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"User-Agent", kUserAgent}};
    req.headers.emplace_back("Cookie", gameApiCookie());
    req.timeout = requestTimeout;
    req.connectTimeout = connectTimeout;

    th::HttpClient* client = th::HttpClient::current();
    if (!gameApiAddressAllowed(service_url)) {
        th::logWarning("game service: the setting service.baseUrl must be an https:// address; request " + path +
                       " not sent");
    } else if (!client) {
        th::logWarning("game service: no HTTP client; request " + path + " not sent");
    } else {
        running.call = client->start(req);
    }
    // Always wait at least for the routine pass, so that the reply never
    // reaches a caller while it is still inside its call.
    co_await th::waitForHttp(running.call);
    running.finished = true;

    // A request that failed (no answer, time-out, a reply over the size
    // limit) has no reply to read: its receivers learn it is absent.
    Reply reply;
    if (running.call && running.call->ok()) {
        reply.text = running.call->text();
        reply.status = running.call->status();
    } else if (running.call) {
        th::logWarning("game service: request " + path + " failed: " + loggable(running.call->error()));
    }
    if (!gameId.empty()) {
        if (!outboxAnswered(gameId, reply)) {
            callStatuses[running.key] = false;
            co_return;
        }
    } else if (reply.status >= 200 && reply.status < 300 && !outboxSending_ && !outbox_.empty()) {
        // The service answers again: what waits in the outbox goes now.
        outboxRetryAt_ = 0;
    }
    complete(running.key, reply);
}

void GameApi::complete(const std::string& key, const Reply& reply) {
    callStatuses[key] = false;
    std::optional<ApiResponse> read = reply.text ? ApiResponse::FromJSON(*reply.text) : std::nullopt;
    response = read ? *read : ApiResponse::noReply();
    response.status = reply.status;
    // The list is taken out first: calls made by the receivers themselves
    // wait for the next reply of their kind instead of growing this loop.
    auto waiting = waitingObjects.extract(key);
    if (waiting.empty()) return;
    const std::any delivered = response;
    const std::string message = key + "Done";
    for (const th::Ref<th::GameObject>& ref : waiting.mapped()) {
        // An object destroyed while it waited is skipped; the others are served.
        if (th::GameObject* object = ref.get()) th::sendMessage(object, message, delivered);
    }
}

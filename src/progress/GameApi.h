// The game's client of its web game service: registers and looks up the
// device's user name, fetches hints, posts every finished Corvane game and
// fetches the global scoreboard. Every call is asynchronous: the caller names
// a scene object that waits, the request runs in a routine, and the reply is
// delivered to every object then waiting for that kind of call by the named
// message <call key> + "Done" with an ApiResponse argument.
//
// Calls, with their call key and the receiver's message:
//   postUsername     POST username      "postUsernameDone"
//   getUsername      GET  username      "getUsernameDone"
//   getHints         GET  hints         "getHintsDone"
//   sendCorvaneGame  POST corvaneGame   "postCorvaneGameDone"
//   getGameData      GET  gameData      "getGameDataDone"
//
// A receiver declares the operation with one ApiResponse argument, e.g.
//   type.method(api_reply::GetGameDataDone, &MenuGlobalScoreboard::getGameDataDone);
//   void MenuGlobalScoreboard::getGameDataDone(const ApiResponse& response);
// and checks `response.absent` before reading it.
//
// Finished games go through an outbox (GameOutbox) kept beside the save
// files: every game is written there first, then sent, one request at a
// time, oldest first. A game leaves the outbox only when the service
// answers it for good (a 2xx, or a 4xx other than 408 and 429, which is
// logged); a network failure, a 5xx, 408 or 429 keeps it, and it goes again
// after a wait that grows from 2 s to 60 s, at the next start, and as soon
// as another call of the service succeeds. Each game carries a "game_id" of
// its own, so the service stores a game sent twice only once. Waiting
// objects of sendCorvaneGame are told by the next outbox send that ends.
//
// The service's base address is the setting "service.baseUrl"; it must be
// https:// (plain http only to this machine). Every request carries the
// Cookie header the service expects: the setting "service.cookie", or the
// protocol's own value when the setting is empty. It is never written to the log.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/net/HttpClient.h"
#include "progress/ApiResponse.h"
#include "progress/GameOutbox.h"

namespace game {
class PlayerTally;
}

class GameApi : public th::Component {
public:
    /// The platform text sent with every call (see getPlatform), as last
    /// worked out in this run (state of the running engine).
    static std::string& platform();

    /// Per call key: true while the first request of that kind since
    /// start-up is running. Later calls of a kind find false here and always
    /// send; a call made while it is true waits for that first reply.
    std::map<std::string, bool> callStatuses;
    /// Per call key: the scene objects waiting for the next reply of that
    /// kind, in call order (an object that called twice is listed twice).
    std::map<std::string, std::vector<th::Ref<th::GameObject>>> waitingObjects;
    /// The record read from the last reply, the one delivered to the waiting objects.
    ApiResponse response;

    float requestTimeout = 30;  // seconds a request may take in all before it fails
    float connectTimeout = 10;  // seconds to reach the service before a request fails

    static constexpr float retryFirstSeconds = 2;  // wait after the first failed send of the outbox
    static constexpr float retryMaxSeconds = 60;   // the wait doubles up to this

    GameApi();
    GameApi(const GameApi&) = delete;
    GameApi& operator=(const GameApi&) = delete;

    /// The registered instance; when none is registered (or it was
    /// destroyed), the first GameApi in the loaded scenes is registered and
    /// returned. nullptr when there is none.
    static GameApi* instance();

    /// The platform text: "Windows", "Linux", "OSX", "Android" or "iPhone"
    /// for the system the game was built for. Stored in `platform()` too
    /// while an engine runs.
    static std::string getPlatform();

    /// Registers `username` as this device's user name.
    void postUsername(const std::string& username, th::GameObject* waiting = nullptr);
    /// Looks up the user name registered for this device (reply "data").
    void getUsername(th::GameObject* waiting = nullptr);
    /// Fetches hints (reply "data": objects with "body").
    void getHints(th::GameObject* waiting = nullptr);
    /// Posts a finished Corvane game under the game manager's user name,
    /// with a new "game_id" after "final_score", then "record" when
    /// `record` is not empty: the game is written to the outbox first and
    /// sent from there.
    void sendCorvaneGame(int level, int score, int wave, int seconds, int taps, int hits, int bonus, int final_score,
                         th::GameObject* waiting = nullptr, std::string record = {});
    /// Fetches the global scoreboard (reply "data": scoreboard entries, each
    /// with "mine" telling whether it is this device's).
    void getGameData(th::GameObject* waiting = nullptr);

    /// The end-of-game post: sendCorvaneGame with the active scene's build
    /// index as the level, the player's score, wave + 1, the level's play
    /// time in seconds (0 without level settings), taps, hits, the bonus as
    /// final score minus score, and the final score, each float cut to a
    /// whole number toward zero; with the level's input record
    /// (game/GameRecord.h), which this finishes, as "record" (base64 of its
    /// gzip stream) when it was kept.
    void sendFinishedGame(const game::PlayerTally& player, th::GameObject* waiting = nullptr);

    /// The base address in use (the setting, without a trailing '/').
    const std::string& serviceUrl() const { return service_url; }

    /// The finished games not yet answered for good, oldest first.
    const GameOutbox& outbox() const { return outbox_; }
    /// An outbox game is on its way to the service.
    bool sendingFromOutbox() const { return outboxSending_; }
    /// Seconds of real time until the outbox is tried again (0: at once).
    float outboxRetryIn() const;

    /// Component creation: registers this one (surviving scene loads), or
    /// removes this copy's scene object when another instance is registered.
    void awake() override;
    void start() override;
    /// Sends the oldest outbox game when none is on its way and its wait is over.
    void update() override;

    /// What a request brought back: the reply text (nullopt when the
    /// request failed) and the HTTP status (0 when none arrived).
    struct Reply {
        std::optional<std::string> text;
        long status = 0;
    };

private:
    struct RunningRequest;

    void call(th::HttpMethod method, const std::string& path, th::HttpFields fields, th::GameObject* waiting);
    /// `gameId`: the outbox game this request sends ("" for other calls).
    th::Routine request(th::HttpMethod method, std::string path, th::HttpFields fields, std::string gameId);
    void complete(const std::string& key, const Reply& reply);
    void sendFromOutbox();
    /// False when the game goes again at once instead (a record the
    /// service would not take): its waiting objects are not told yet.
    bool outboxAnswered(const std::string& gameId, const Reply& reply);
    void outboxDropped();  // the sending routine ended without a reply (its object was deactivated)

    std::string service_url;
    GameOutbox outbox_;
    bool outboxSending_ = false;
    float outboxRetryAt_ = 0;  // real time before which the outbox waits
    float outboxWait_ = 0;     // the last wait after a failed send; 0 after an answer
};

/// A float cut to a whole number toward zero; 0 for NaN, clamped to the int range.
int gameApiWholeNumber(float value);

/// The call key of a request: "post" or "get" by method, then the path with
/// its first letter upper-cased ("corvaneGame" by POST: "postCorvaneGame").
std::string gameApiCallKey(th::HttpMethod method, const std::string& path);

/// The Cookie header value sent with every request: the setting
/// "service.cookie", or the protocol's value when that is empty.
std::string gameApiCookie();

/// True for an address the client may send the cookie and device id to:
/// https://, or http:// to this machine (localhost, 127.x.x.x, [::1]).
bool gameApiAddressAllowed(const std::string& url);

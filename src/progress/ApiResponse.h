// Reply records of the game service. Every call's reply is read into an
// ApiResponse; the user-name query's reply is also read as an ApiGetUsername.
// Texts in them come from the server: show them as plain text, never
// interpret them. Out-of-line members are defined in GameApi.cpp.
#pragma once

#include <optional>
#include <string>
#include <utility>

/// The messages that deliver a call's reply (its call key + "Done", see
/// GameApi.h); receivers register their operations under these names.
namespace api_reply {
inline constexpr const char* PostUsernameDone = "postUsernameDone";
inline constexpr const char* GetUsernameDone = "getUsernameDone";
inline constexpr const char* GetHintsDone = "getHintsDone";
inline constexpr const char* PostCorvaneGameDone = "postCorvaneGameDone";
inline constexpr const char* GetGameDataDone = "getGameDataDone";
}  // namespace api_reply

/// The reply record of every game-service call, delivered with the call's
/// "...Done" message.
class ApiResponse {
public:
    bool success = false;  // the reply's "success" member; false when missing
    std::string message;   // the reply's "message" member; "" when missing
    std::string json;      // the whole reply text
    /// True for a reply that could not be read (no connection, time-out,
    /// refused address, text that is not a JSON object): success is false
    /// and message and json are empty.
    bool absent = false;
    /// The HTTP status of the reply; 0 when none arrived (no connection,
    /// time-out, refused address). A reply that arrived but could not be
    /// read is absent with its status here.
    long status = 0;

    ApiResponse() = default;
    ApiResponse(bool success, std::string message) : success(success), message(std::move(message)) {}

    const std::string& getJson() const { return json; }
    /// The service has answered for good: a 2xx, or a 4xx that judges the
    /// request itself. 408 and 429 ask for a later try; 403, 404 and 405 say
    /// the address or the client's set-up is wrong (a proxy, a moved service),
    /// which a later build or setting mends, so a game kept for them is not
    /// thrown away.
    bool definite() const { return definiteStatus(status); }
    static bool definiteStatus(long status) {
        if (status >= 200 && status < 300) return true;
        if (status < 400 || status >= 500) return false;
        return status != 403 && status != 404 && status != 405 && status != 408 && status != 429;
    }

    /// Reads a reply text: "success" and "message" from the members of those
    /// names, `json` = the whole text. When the text is not a JSON object,
    /// logs the reader's message and then the reply text, and returns nullopt.
    static std::optional<ApiResponse> FromJSON(const std::string& json);
    /// The record delivered for a reply that could not be read.
    static ApiResponse noReply();
};

/// The user-name query's reply: the name registered for this device in "data".
class ApiGetUsername {
public:
    bool success = false;  // the reply's "success" member
    std::string message;   // the reply's "message" member
    std::string data;      // the registered user name; "" when missing
    std::string json;      // the whole reply text

    ApiGetUsername() = default;
    ApiGetUsername(bool success, std::string message, std::string data)
        : success(success), message(std::move(message)), data(std::move(data)) {}

    const std::string& getJson() const { return json; }

    /// As ApiResponse::FromJSON, with "data" read as well.
    static std::optional<ApiGetUsername> FromJSON(const std::string& json);
};

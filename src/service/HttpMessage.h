// An HTTP request and reply as the game service's front and its static site
// see them, apart from any socket.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace th::service {

/// A request as it arrived; header names compare without regard to case.
struct HttpRequest {
    std::string method;                                        // as sent ("GET", "POST", ...)
    std::string target;                                        // path and query
    std::string path;                                          // the target before '?'
    std::string body;                                          // empty until the whole request is in
    std::string remoteAddress;                                 // the peer's address
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent

    bool hasHeader(std::string_view name) const;
    /// The first value of header `name`; "" when absent.
    std::string header(std::string_view name) const;
    std::size_t headerCount(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// Sent in place of `body` when set (a file kept in memory, shared by replies).
    std::shared_ptr<const std::string> sharedBody;
    /// No body is sent, Content-Length still tells its size (HEAD).
    bool headOnly = false;
    /// For the request log, never sent.
    std::string logMessage;

    /// Sets header `name`, replacing an earlier value.
    void setHeader(std::string_view name, std::string value);
    void setContent(std::string content, std::string type);
    std::size_t bodySize() const { return sharedBody ? sharedBody->size() : body.size(); }
};

}  // namespace th::service

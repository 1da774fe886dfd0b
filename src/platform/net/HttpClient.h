// HTTP client: GET and form POST requests that run in the background of the
// frame loop on the main thread. The engine's HTTP system advances every
// transfer once per frame without blocking; a routine waits for a request
// with `co_await th::waitForHttp(call)`:
//
//   th::HttpRequest req;
//   req.method = th::HttpMethod::Post;
//   req.url = "https://host/path";
//   req.form = {{"name", "Ann & Bo"}, {"level", "3"}};
//   auto call = th::HttpClient::current()->start(req);
//   co_await th::waitForHttp(call);
//   if (call->ok()) use(call->status(), call->text());
//
// Host names are looked up by the client's own resolver (c-ares), advanced
// on each poll without waiting, so no frame waits on the network and the
// client goes at once with requests in flight. The setting net.dnsServers
// ("address[:port],...") replaces the system's name servers.
//
// Safety: certificate and host-name checks for HTTPS are always on (there is
// no switch), redirects are not followed, only http and https are spoken,
// replies are cut off at a size limit, and the client writes nothing to the
// log, so request headers such as cookies never reach it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Routine.h"

namespace th {

/// Ordered name/value pairs: form fields, query fields, request headers.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

enum class HttpMethod { Get, Post };

/// What to send. Filled from the defaults below and copied by start().
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;                      // http:// or https:// address, query included
    HttpFields form;                      // POST only: body fields in order, sent as
                                          // application/x-www-form-urlencoded with a length
    HttpFields headers;                   // extra request headers in order ("Name", "value")
    double connectTimeout = 10;           // seconds to connect (TLS handshake included); > 0
    double timeout = 30;                  // seconds for the whole request; > 0
    std::size_t maxReplyBytes = 1 << 20;  // a longer reply body fails the request
    std::string caFile;                   // PEM file of the certificates to trust for HTTPS
                                          // ("" = the system's); checks stay on either way
};

/// One request in flight. The client fills it in; done() turns true once,
/// when the transfer has ended in any way.
class HttpCall {
public:
    /// The transfer has ended (completed, failed or cancelled).
    bool done() const { return done_; }
    /// The transfer completed and a reply arrived, whatever its HTTP status.
    bool ok() const { return done_ && error_.empty(); }
    /// The HTTP status of the reply; 0 when none arrived.
    long status() const { return status_; }
    /// The reply body as received (the part received when the transfer
    /// broke off; empty when the size limit was passed).
    const std::string& text() const { return text_; }
    /// Why the transfer failed; empty when ok().
    const std::string& error() const { return error_; }
    /// Abandons the request: done() at once with the error "cancelled"; the
    /// client drops the transfer on its next poll. No effect once done.
    void cancel();

private:
    friend class HttpClient;
    bool done_ = false;
    bool cancelled_ = false;
    long status_ = 0;
    std::string text_;
    std::string error_;
};

/// Runs HTTP transfers side by side on one thread. Each poll() does the work
/// that can be done without waiting and completes the transfers that ended.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // cancels every transfer still running
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The client of the current engine (its HTTP system), or nullptr when
    /// no engine runs.
    static HttpClient* current();

    /// Queues a request; it proceeds on the following polls. A request the
    /// client cannot set up is returned already done with an error.
    std::shared_ptr<HttpCall> start(const HttpRequest& request);
    /// Advances every transfer without blocking and completes those that
    /// ended. The engine calls it once per frame.
    void poll();
    /// Transfers not yet completed.
    std::size_t running() const;

private:
    struct Transfer;
    struct Impl;
    std::unique_ptr<Impl> impl_;

    // Shared by both transports' start() (HttpCommon.cpp).
    /// A call that is already done, failed with `why`.
    static std::shared_ptr<HttpCall> failedCall(std::string why);
    /// A failed call when `request` cannot be sent at all (no address, not
    /// an http or https address, a malformed header); null when it can.
    static std::shared_ptr<HttpCall> refuse(const HttpRequest& request);
};

/// Awaitable for a routine: resumes on the first frame on which `call` is done.
WaitUntil waitForHttp(std::shared_ptr<HttpCall> call);

/// Percent-encodes one form value or name the way HTML forms do: letters,
/// digits and * - . _ stay, a space becomes '+', every other byte becomes
/// %XX (UTF-8 bytes one by one).
std::string formUrlEncode(std::string_view text);
/// "name=value&name=value" of the fields in order, each part encoded as above.
std::string formUrlEncode(const HttpFields& fields);

}  // namespace th

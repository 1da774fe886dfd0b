#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Engine.h"

// The parts of the HTTP client that do not depend on the transport: the
// engine system that polls it, the requests no transport sends, calls,
// waiting and form encoding. The transport is libcurl (HttpClient.cpp)
// natively and the browser's fetch (platform/web/WebHttpClient.cpp) in the
// web build.

namespace th {
namespace {

// Advances the transfers of the current engine once per frame, before any
// component runs, so that a routine waiting on a request sees it done in the
// same frame.
class HttpSystem final : public EngineSystem {
public:
    void beginFrame() override { client.poll(); }
    HttpClient client;
};

[[maybe_unused]] const bool kRegistered = registerEngineSystem(
    50, [](const EngineConfig&) -> std::unique_ptr<EngineSystem> { return std::make_unique<HttpSystem>(); });

bool headersWellFormed(const HttpFields& headers) {
    auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    for (const auto& [name, value] : headers) {
        // A line break would let a value smuggle in headers of its own.
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value)) return false;
    }
    return true;
}

bool httpAddress(std::string_view url) {
    std::string scheme(url.substr(0, url.find(':')));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (scheme == "http" || scheme == "https") && url.substr(scheme.size(), 3) == "://";
}

}  // namespace

std::shared_ptr<HttpCall> HttpClient::failedCall(std::string why) {
    auto call = std::make_shared<HttpCall>();
    call->done_ = true;
    call->error_ = std::move(why);
    return call;
}

std::shared_ptr<HttpCall> HttpClient::refuse(const HttpRequest& request) {
    if (request.url.empty()) return failedCall("no address");
    if (!httpAddress(request.url)) return failedCall("only http and https addresses are spoken");
    if (!headersWellFormed(request.headers)) return failedCall("malformed request header");
    return nullptr;
}

void HttpCall::cancel() {
    if (done_) return;
    done_ = true;
    cancelled_ = true;
    error_ = "cancelled";
}

HttpClient* HttpClient::current() {
    Engine* e = Engine::current();
    auto* s = e ? e->system<HttpSystem>() : nullptr;
    return s ? &s->client : nullptr;
}

WaitUntil waitForHttp(std::shared_ptr<HttpCall> call) {
    return waitUntil([call = std::move(call)] { return !call || call->done(); });
}

std::string formUrlEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                    c == '-' || c == '.' || c == '_';
        if (keep) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string formUrlEncode(const HttpFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += formUrlEncode(name);
        out += '=';
        out += formUrlEncode(value);
    }
    return out;
}

}  // namespace th

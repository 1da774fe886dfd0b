// The HTTP client's transport in the browser: emscripten_fetch (the
// browser's own requests). The contract is the native client's: start()
// only queues, the browser's callbacks only note what happened, and poll()
// (once per frame) completes the calls, so a call turns done between
// frames exactly as natively. Time-outs: the whole request is bounded by
// `timeout`, connecting included (the browser does not expose connecting
// as a step of its own, so `connectTimeout` has no separate effect). Replies over the size
// limit fail without their text. Nothing is logged.
//
// Browsers refuse some request headers to page code (Cookie, User-Agent,
// Host, Content-Length and the like): those are left out rather than
// rejected, and the browser sends its own. A Cookie's value goes in
// X-Tarnhold-Cookie instead, which the game service checks in its place
// (and allows from the pages it serves cross-origin). Redirects are followed by the
// browser.
#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/net/HttpClient.h"

// Stops the browser's request behind a fetch and drops its event handlers.
// (the JavaScript bodies below are not C++ to the formatter)
// clang-format off
EM_JS(void, th_web_fetch_stop, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    try { xhr.abort(); } catch (e) {}
});
// clang-format on

namespace th {
namespace {

/// The header that carries a Cookie's value from the browser.
constexpr const char* kCookieHeader = "X-Tarnhold-Cookie";

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool forbiddenHeader(const std::string& name) {
    const std::string n = lowerCased(name);
    static const char* kForbidden[] = {"accept-charset",
                                       "accept-encoding",
                                       "connection",
                                       "content-length",
                                       "cookie",
                                       "cookie2",
                                       "date",
                                       "dnt",
                                       "expect",
                                       "host",
                                       "keep-alive",
                                       "origin",
                                       "referer",
                                       "te",
                                       "trailer",
                                       "transfer-encoding",
                                       "upgrade",
                                       "user-agent",
                                       "via"};
    for (const char* f : kForbidden) {
        if (n == f) return true;
    }
    return n.rfind("proxy-", 0) == 0 || n.rfind("sec-", 0) == 0;
}

}  // namespace

struct HttpClient::Transfer {
    std::shared_ptr<HttpCall> call;
    emscripten_fetch_t* fetch = nullptr;
    std::size_t maxReplyBytes = 0;
    std::string body;
    std::vector<std::string> headerStore;
    std::vector<const char*> headerPointers;
    // Noted by the browser's callbacks, published by poll().
    bool ended = false;
    bool overLimit = false;
    long status = 0;
    std::string text;
    std::string error;

    ~Transfer() {
        if (!fetch) return;
        fetch->userData = nullptr;  // a callback from the abort finds no transfer
        // Closing frees the fetch but leaves the browser's request running,
        // whose events would then write into the freed memory: the request
        // is stopped and its handlers dropped first.
        th_web_fetch_stop(fetch->id);
        emscripten_fetch_close(fetch);
    }

    static Transfer* of(emscripten_fetch_t* f) { return f ? static_cast<Transfer*>(f->userData) : nullptr; }

    static void succeeded(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t) return;
        t->ended = true;
        t->status = f->status;
        if (f->numBytes > t->maxReplyBytes) {
            t->overLimit = true;
        } else {
            t->text.assign(f->data, static_cast<std::size_t>(f->numBytes));
        }
    }

    static void failed(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t) return;
        t->ended = true;
        t->status = f->status;
        if (t->overLimit) return;
        if (f->status == 0) {
            t->error = f->readyState == 4 && std::strlen(f->statusText) == 0 ? "the request failed or timed out"
                                                                             : std::string(f->statusText);
            if (t->error.empty()) t->error = "the request failed";
        } else {
            // An HTTP error status is a reply like any other.
            if (f->numBytes <= t->maxReplyBytes) t->text.assign(f->data, static_cast<std::size_t>(f->numBytes));
            else t->overLimit = true;
        }
    }

    static void progressed(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t) return;
        if (f->totalBytes > t->maxReplyBytes || f->dataOffset + f->numBytes > t->maxReplyBytes) t->overLimit = true;
    }
};

struct HttpClient::Impl {
    std::vector<std::unique_ptr<Transfer>> transfers;

    ~Impl() {
        for (auto& t : transfers) {
            if (!t->call->done_) {
                t->call->done_ = true;
                t->call->error_ = "the HTTP client was shut down";
            }
        }
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

std::shared_ptr<HttpCall> HttpClient::start(const HttpRequest& request) {
    if (auto refused = refuse(request)) return refused;

    auto call = std::make_shared<HttpCall>();
    auto t = std::make_unique<Transfer>();
    t->call = call;
    t->maxReplyBytes = request.maxReplyBytes;
    for (const auto& [name, value] : request.headers) {
        if (lowerCased(name) == "cookie") {
            t->headerStore.push_back(kCookieHeader);
        } else if (forbiddenHeader(name)) {
            continue;
        } else {
            t->headerStore.push_back(name);
        }
        t->headerStore.push_back(value);
    }
    for (const std::string& s : t->headerStore) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request.method == HttpMethod::Post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    const double limit = request.timeout > 0 ? request.timeout : 30.0;
    attr.timeoutMSecs = static_cast<unsigned long>(std::ceil(std::clamp(limit, 0.001, 24.0 * 3600.0) * 1000.0));
    attr.requestHeaders = t->headerPointers.data();
    if (request.method == HttpMethod::Post) {
        t->body = formUrlEncode(request.form);
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    attr.userData = t.get();
    attr.onsuccess = &Transfer::succeeded;
    attr.onerror = &Transfer::failed;
    attr.onprogress = &Transfer::progressed;
    t->fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!t->fetch) return failedCall("the browser refused the request");
    impl_->transfers.push_back(std::move(t));
    return call;
}

void HttpClient::poll() {
    auto& list = impl_->transfers;
    for (std::size_t i = list.size(); i-- > 0;) {
        Transfer& t = *list[i];
        HttpCall& call = *t.call;
        if (!call.cancelled_ && !t.ended && !t.overLimit) continue;
        if (!call.cancelled_) {
            call.status_ = t.status;
            if (t.overLimit) {
                call.error_ = "reply larger than " + std::to_string(t.maxReplyBytes) + " bytes";
            } else {
                call.error_ = t.error;
                call.text_ = std::move(t.text);
            }
            call.done_ = true;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::size_t HttpClient::running() const { return impl_->transfers.size(); }

}  // namespace th

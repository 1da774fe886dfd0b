#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

#include "platform/net/HttpClientSupport.h"

namespace th {
namespace {

// libcurl's global set-up, done once before the first handle; never undone
// because other handles may outlive any one client.
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

long milliseconds(double seconds) {
    if (!(seconds > 0)) seconds = 1;  // zero would mean "no limit" to libcurl
    return static_cast<long>(std::ceil(std::min(seconds, 24.0 * 3600.0) * 1000.0));
}

}  // namespace

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpCall> call;
    std::size_t maxReplyBytes = 0;
    bool overLimit = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        std::string& text = t->call->text_;
        if (text.size() + bytes > t->maxReplyBytes) {
            // Returning short makes libcurl abort with a write error.
            t->overLimit = true;
            return 0;
        }
        text.append(data, bytes);
        return bytes;
    }
};

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;

    ~Impl() {
        for (auto& t : transfers) {
            curl_multi_remove_handle(multi, t->easy);
            if (!t->call->done_) {
                t->call->done_ = true;
                t->call->error_ = "the HTTP client was shut down";
            }
        }
        transfers.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    void remove(std::size_t i) {
        curl_multi_remove_handle(multi, transfers[i]->easy);
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void finish(CURL* easy, CURLcode result) {
        auto it = std::find_if(transfers.begin(), transfers.end(), [easy](const auto& t) { return t->easy == easy; });
        if (it == transfers.end()) return;
        Transfer& t = **it;
        HttpCall& call = *t.call;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        call.status_ = status;
        if (result != CURLE_OK) {
            if (t.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
                call.error_ = "reply larger than " + std::to_string(t.maxReplyBytes) + " bytes";
                call.text_.clear();
            } else {
                call.error_ = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
            }
        }
        call.done_ = true;
        remove(static_cast<std::size_t>(it - transfers.begin()));
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

std::shared_ptr<HttpCall> HttpClient::start(const HttpRequest& request) {
    auto call = std::make_shared<HttpCall>();
    auto fail = [&call](std::string why) {
        call->done_ = true;
        call->error_ = std::move(why);
        return call;
    };
    if (request.url.empty()) return fail("no address");
    if (!headersWellFormed(request.headers)) return fail("malformed request header");
    if (!curlReady()) return fail("libcurl could not be initialised");
    if (!impl_->multi) impl_->multi = curl_multi_init();
    if (!impl_->multi) return fail("libcurl could not be initialised");

    auto t = std::make_unique<Transfer>();
    t->call = call;
    t->maxReplyBytes = request.maxReplyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return fail("libcurl could not be initialised");
    CURL* e = t->easy;

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, request.caFile.c_str());
    // Signals would interrupt the game; time-outs work without them.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Requests to this machine never go through a configured proxy.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeout));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(request.timeout));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);

    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (request.method == HttpMethod::Post) {
        std::string body = formUrlEncode(request.form);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // A known length means a Content-Length header and no chunked body.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        // No "Expect: 100-continue" round trip before the body.
        t->headers = curl_slist_append(t->headers, "Expect:");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) return fail("libcurl refused the request");
    impl_->transfers.push_back(std::move(t));
    return call;
}

void HttpClient::poll() {
    Impl& im = *impl_;
    if (!im.multi) return;
    for (std::size_t i = im.transfers.size(); i-- > 0;) {
        if (im.transfers[i]->call->cancelled_) im.remove(i);
    }
    if (im.transfers.empty()) return;
    int active = 0;
    curl_multi_perform(im.multi, &active);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(im.multi, &left)) {
        if (m->msg == CURLMSG_DONE) im.finish(m->easy_handle, m->data.result);
    }
}

std::size_t HttpClient::running() const { return impl_->transfers.size(); }

}  // namespace th

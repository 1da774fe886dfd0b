/*
 * Runs HTTP requests through one libcurl multi handle, with host names looked up beforehand by
 * c-ares. start() prepares an easy handle and either hands it to libcurl at once, as for an
 * address literal, or parks it until lookupDone() supplies addresses. poll() advances lookups and
 * transfers without waiting, and finish() writes the outcome into the HttpCall shared with the
 * caller. Every unfinished transfer sits in one list, and its `added` flag tells whether libcurl
 * has it yet.
 */
#include "platform/net/HttpClient.h"

#include <ares.h>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/Settings.h"

namespace th {
namespace {

// libcurl's global set-up, done once before the first handle; never undone
// because other handles may outlive any one client.
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Zero, negative and NaN values fail the comparison and become one second. Rounding up keeps a
// tiny value from turning into 0 (0.0002 s gives 1), and the cap of one day gives 86,400,000,
// which fits a 32-bit long.
long milliseconds(double seconds) {
    if (!(seconds > 0)) seconds = 1;  // zero would mean "no limit" to libcurl
    return static_cast<long>(std::ceil(std::min(seconds, 24.0 * 3600.0) * 1000.0));
}

bool aresReady() {
    static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    return ready;
}

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point after(double seconds) {
    return SteadyClock::now() + std::chrono::milliseconds(milliseconds(seconds));
}

// Host and port of an address as libcurl reads it; false when it has no host.
bool hostAndPort(const std::string& url, std::string& host, std::string& port) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        char* p = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            host = h;
            port = p;
            ok = !host.empty();
        }
        curl_free(h);
        curl_free(p);
    }
    curl_url_cleanup(u);
    return ok;
}

// A name that needs the resolver: not an address literal, not a name of this machine.
bool needsLookup(const std::string& host) {
    // front() needs a non-empty host, which hostAndPort() has checked. "localhost" counts as a
    // name here; lookUp() then answers it without the resolver.
    if (host.front() == '[') return false;  // IPv6 literal
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return false;
    return true;
}

bool isLocalhost(const std::string& host) {
    auto lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    return lower == "localhost" || (lower.size() > 10 && lower.ends_with(".localhost"));
}

}  // namespace

// One request and what libcurl needs for it. It lives behind a unique_ptr because libcurl keeps
// raw pointers to it and to errorBuffer, so it must stay put when the list of transfers grows or
// shrinks.
struct HttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolved = nullptr;  // "host:port:address,..." handed to libcurl
    std::shared_ptr<HttpCall> call;
    std::size_t maxReplyBytes = 0;
    bool overLimit = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Host names are looked up by our resolver, never by libcurl's, whose
    // threads the frame would wait for on time-outs and clean-up.
    unsigned id = 0;
    bool added = false;  // handed to the multi handle (after its lookup)
    std::string host, port;
    SteadyClock::time_point lookupDeadline;

    // The easy handle goes first because it still refers to both lists. If it was added, it must
    // have left the multi handle before this runs; remove() and ~Impl() see to that.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
        if (resolved) curl_slist_free_all(resolved);
    }

    // Receives a piece of the body. The check comes before the append, so text_ stays within the
    // limit: with 1,048,576 bytes allowed and 1,048,000 held, a piece of 576 fits and one of 577
    // ends the transfer.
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
    // The resolver: c-ares on its own sockets, advanced by poll() without
    // waiting; dropping it ends every lookup at once.
    ares_channel resolver = nullptr;
    std::string resolverError;  // why there is no resolver
    unsigned nextId = 1;
    bool closing = false;

    // `closing` is set first because ares_destroy() calls lookupDone() for open lookups, which
    // must then leave the transfers alone. Easy handles leave the multi handle before either is
    // freed. Callers may still hold their calls, so unfinished ones are marked done; a routine
    // waiting on one would otherwise not resume.
    ~Impl() {
        closing = true;
        if (resolver) ares_destroy(resolver);  // lookups end without their transfers
        for (auto& t : transfers) {
            if (t->added) curl_multi_remove_handle(multi, t->easy);
            if (!t->call->done_) {
                t->call->done_ = true;
                t->call->error_ = "the HTTP client was shut down";
            }
        }
        transfers.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    // Destroys the transfer, so its call must be filled in beforehand. A lookup still open is left
    // to run; its callback finds no transfer with that id and does nothing.
    void remove(std::size_t i) {
        if (transfers[i]->added) curl_multi_remove_handle(multi, transfers[i]->easy);
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
    }

    Transfer* byId(unsigned id) {
        for (auto& t : transfers) {
            if (t->id == id) return t.get();
        }
        return nullptr;
    }

    // Ends a transfer that libcurl has not taken on. `t` is destroyed before this returns, so
    // callers must not touch it afterwards.
    void fail(Transfer& t, std::string why) {
        t.call->done_ = true;
        t.call->error_ = std::move(why);
        for (std::size_t i = 0; i < transfers.size(); ++i) {
            if (transfers[i].get() == &t) {
                remove(i);
                return;
            }
        }
    }

    // Makes the resolver for the first name that needs it and reads net.dnsServers then; later
    // changes to the setting do not reach it. A failure is kept in resolverError, and later
    // lookups fail with the same text without another attempt.
    bool ensureResolver() {
        if (resolver) return true;
        if (!resolverError.empty() || !aresReady()) {
            if (resolverError.empty()) resolverError = "the name resolver could not be initialised";
            return false;
        }
        if (ares_init(&resolver) != ARES_SUCCESS) {
            resolver = nullptr;
            resolverError = "the name resolver could not be initialised";
            return false;
        }
        // "net.dnsServers": "address[:port],..." in place of the system's servers.
        const std::string servers = Settings::get("net.dnsServers");
        if (!servers.empty() && ares_set_servers_ports_csv(resolver, servers.c_str()) != ARES_SUCCESS) {
            ares_destroy(resolver);
            resolver = nullptr;
            resolverError = "the setting net.dnsServers is not a list of server addresses";
            return false;
        }
        return true;
    }

    // Hands the transfer to libcurl with the addresses found for its host.
    void resolved(Transfer& t, const std::vector<std::string>& addresses) {
        std::string entry = t.host + ":" + t.port + ":";
        for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i];
        t.resolved = curl_slist_append(nullptr, entry.c_str());
        curl_easy_setopt(t.easy, CURLOPT_RESOLVE, t.resolved);
        if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
            fail(t, "libcurl refused the request");
            return;
        }
        t.added = true;
    }

    // Carries an id in place of a Transfer pointer, since the transfer may be cancelled or timed
    // out before the answer comes.
    struct Lookup {
        Impl* impl;
        unsigned id;
    };

    // Takes ownership of the Lookup and the result, so both are freed on each way out. c-ares may
    // call it from inside ares_getaddrinfo(), ares_process_fd() or ares_destroy().
    static void lookupDone(void* arg, int status, int, ares_addrinfo* result) {
        std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(arg));
        std::unique_ptr<ares_addrinfo, void (*)(ares_addrinfo*)> owned(result, &ares_freeaddrinfo);
        Impl& im = *lookup->impl;
        if (im.closing || status == ARES_EDESTRUCTION) return;
        Transfer* t = im.byId(lookup->id);
        if (!t || t->added) return;  // timed out or cancelled meanwhile
        std::vector<std::string> addresses;
        for (ares_addrinfo_node* n = result && status == ARES_SUCCESS ? result->nodes : nullptr; n; n = n->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            if (n->ai_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(n->ai_addr)->sin_addr, text, sizeof text);
                addresses.emplace_back(text);
            } else if (n->ai_family == AF_INET6) {
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(n->ai_addr)->sin6_addr, text, sizeof text);
                addresses.push_back("[" + std::string(text) + "]");
            }
        }
        if (addresses.empty()) {
            im.fail(*t,
                    "could not resolve host " + t->host + ": " +
                        (status == ARES_SUCCESS ? std::string("no addresses") : std::string(ares_strerror(status))));
            return;
        }
        im.resolved(*t, addresses);
    }

    // Starts the lookup of the transfer's host; the transfer is in `transfers`.
    void lookUp(Transfer& t, double seconds) {
        if (isLocalhost(t.host)) {
            resolved(t, {"127.0.0.1", "[::1]"});
            return;
        }
        if (!ensureResolver()) {
            fail(t, resolverError);
            return;
        }
        // Set before the lookup starts, because the callback may run inside ares_getaddrinfo() and
        // destroy `t`.
        t.lookupDeadline = after(seconds);
        ares_addrinfo_hints hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // May call lookupDone at once (a cached or malformed name).
        ares_getaddrinfo(resolver, t.host.c_str(), t.port.c_str(), &hints, &Impl::lookupDone, new Lookup{this, t.id});
    }

    // Reads the resolver's replies and runs its time-outs, without waiting.
    void pollResolver() {
        if (!resolver) return;
        // The mask holds a read bit and a write bit for each index of `socks`. Sockets with
        // nothing to wait for are left out, so an index in `fds` may differ from the one in
        // `socks`.
        ares_socket_t socks[ARES_GETSOCK_MAXNUM];
        const int mask = ares_getsock(resolver, socks, ARES_GETSOCK_MAXNUM);
        pollfd fds[ARES_GETSOCK_MAXNUM];
        nfds_t n = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            short events = 0;
            if (ARES_GETSOCK_READABLE(mask, i)) events |= POLLIN;
            if (ARES_GETSOCK_WRITABLE(mask, i)) events |= POLLOUT;
            if (!events) continue;
            fds[n++] = {socks[i], events, 0};
        }
        if (n > 0 && ::poll(fds, n, 0) > 0) {
            for (nfds_t i = 0; i < n; ++i) {
                // An error or hang-up counts as readable, so that c-ares reads the socket and
                // learns of it.
                const bool readable = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
                const bool writable = fds[i].revents & POLLOUT;
                if (readable || writable)
                    ares_process_fd(resolver, readable ? fds[i].fd : ARES_SOCKET_BAD,
                                    writable ? fds[i].fd : ARES_SOCKET_BAD);
            }
        }
        ares_process_fd(resolver, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs and resends
        const auto now = SteadyClock::now();
        // Runs after the replies are read, so an answer found in this poll beats its deadline.
        // Going from the back lets fail() erase entry i without shifting those still to visit.
        for (std::size_t i = transfers.size(); i-- > 0;) {
            Transfer& t = *transfers[i];
            if (!t.added && now >= t.lookupDeadline) fail(t, "could not resolve host " + t.host + ": timed out");
        }
    }

    // The status is stored even on failure, since the headers may have arrived before the break.
    // An HTTP error such as 404 is still CURLE_OK here, so error_ stays empty and ok() is true.
    void finish(CURL* easy, CURLcode result) {
        auto it = std::find_if(transfers.begin(), transfers.end(), [easy](const auto& t) { return t->easy == easy; });
        if (it == transfers.end()) return;
        Transfer& t = **it;
        HttpCall& call = *t.call;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        call.status_ = status;
        if (result != CURLE_OK) {
            // Either write() stopped the body, which libcurl reports as a write error, or the
            // announced length was too large and libcurl refused it. Other failures keep the part
            // received.
            if (t.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
                call.error_ = "reply larger than " + std::to_string(t.maxReplyBytes) + " bytes";
                call.text_.clear();
            } else {
                call.error_ = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
            }
        }
        call.done_ = true;
        // Comes last, because `t` is destroyed here and `call` with it when the caller kept no
        // pointer.
        remove(static_cast<std::size_t>(it - transfers.begin()));
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

// Returns a call that is already done when set-up fails; the unique_ptr then frees what was
// prepared so far.
std::shared_ptr<HttpCall> HttpClient::start(const HttpRequest& request) {
    if (auto refused = refuse(request)) return refused;
    if (!curlReady()) return failedCall("libcurl could not be initialised");
    if (!impl_->multi) impl_->multi = curl_multi_init();
    if (!impl_->multi) return failedCall("libcurl could not be initialised");

    auto call = std::make_shared<HttpCall>();
    auto t = std::make_unique<Transfer>();
    t->call = call;
    t->maxReplyBytes = request.maxReplyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return failedCall("libcurl could not be initialised");
    CURL* e = t->easy;

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect reaches the caller as an ordinary reply, for example with status 302.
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
        // The size must be set before this, as libcurl copies that many bytes here. The copy lets
        // `body` go out of scope while the request waits.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        // No "Expect: 100-continue" round trip before the body.
        t->headers = curl_slist_append(t->headers, "Expect:");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    std::string host, port;
    if (hostAndPort(request.url, host, port) && needsLookup(host)) {
        t->id = impl_->nextId++;
        t->host = host;
        t->port = port;
        // The reference survives the move into the list, since the Transfer itself stays in place.
        // lookUp() may destroy it at once, so what follows uses `call` alone.
        Transfer& waiting = *t;
        impl_->transfers.push_back(std::move(t));
        impl_->lookUp(waiting, std::min(request.connectTimeout, request.timeout));
        return call;
    }
    if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) return failedCall("libcurl refused the request");
    t->added = true;
    impl_->transfers.push_back(std::move(t));
    return call;
}

// The order counts. Cancelled transfers go first, so that no late answer overwrites their
// "cancelled" error. Lookups come before curl_multi_perform(), so that a name found now starts to
// connect in the same poll.
void HttpClient::poll() {
    Impl& im = *impl_;
    if (!im.multi) return;
    for (std::size_t i = im.transfers.size(); i-- > 0;) {
        if (im.transfers[i]->call->cancelled_) im.remove(i);
    }
    im.pollResolver();
    if (im.transfers.empty()) return;
    int active = 0;
    curl_multi_perform(im.multi, &active);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(im.multi, &left)) {
        // The message is void once finish() removes the handle, so both fields are read as
        // arguments beforehand.
        if (m->msg == CURLMSG_DONE) im.finish(m->easy_handle, m->data.result);
    }
}

// Includes transfers waiting for a lookup, and cancelled ones until the next poll() removes them.
std::size_t HttpClient::running() const { return impl_->transfers.size(); }

}  // namespace th

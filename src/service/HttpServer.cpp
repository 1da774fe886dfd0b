/*
 * Serves HTTP/1.1, over plain TCP or TLS, with Boost.Asio event loops and Beast's parser.
 * Connections accepted on the first loop are spread over the loops in turn; each becomes a session
 * that reads a request, lets the handler refuse it on its headers or answer it at once, and
 * otherwise hands it to a worker pool whose reply is posted back to the session's loop. One timer
 * per connection bounds each phase, and an atomic state decides whether the worker or the timer
 * answers. The order of calls is bind(), run(), stop(); a stop sets a shared flag, lets requests
 * in progress finish, and joins the workers before run() returns.
 */
#include "service/HttpServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace th::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

// Folds ASCII letters only, so the result does not depend on the locale. The size check comes
// first because the loop indexes both strings by the length of `a`.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Unknown";
    }
}

/// Threads for the calls that may block, with a bounded queue: a call that
/// finds it full is refused rather than kept waiting behind a stuck database.
class WorkerPool {
public:
    WorkerPool(int threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    // Jobs already queued are still run, so this blocks until the last of them returns. The flag
    // is set under the lock so that a worker between testing its condition and going to sleep
    // cannot miss the wake-up.
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    // False means the queue was full and the job will never run, so the caller has to answer the
    // client itself.
    bool submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= maxQueued_) return false;
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }

private:
    void work() {
        for (;;) {
            // Declared inside the loop so that the job and the session reference it captures are
            // released after each round, outside the lock, and not kept while the worker waits for
            // the next one.
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and everything queued is done
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job();
        }
    }
    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

/// Who answers a request handed to the pool: the worker with its reply, or
/// the connection's deadline with a 503; whichever comes first.
struct BlockingCall {
    // Queued goes to Running when a worker picks the call up, and either may go to Settled. If the
    // deadline passes at 5 s and the worker finishes at 6 s, the timer's settle() returns true and
    // sends the 503, and the worker's returns false, so its reply is dropped.
    enum State { Queued, Running, Settled };
    std::atomic<int> state{Queued};
    /// True for the one caller that settles it.
    bool settle() { return state.exchange(Settled) != Settled; }
    // Fails when the deadline settled the call while it was still queued; the worker then skips it
    // and spends no blocking call on a client already answered.
    bool start() {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Running);
    }
};

}  // namespace

bool HttpRequest::hasHeader(std::string_view name) const { return headerCount(name) > 0; }

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (sameName(n, name)) return v;
    }
    return {};
}

std::size_t HttpRequest::headerCount(std::string_view name) const {
    std::size_t count = 0;
    for (const auto& h : headers) count += sameName(h.first, name);
    return count;
}

// The replaced header keeps its place and the spelling of its first use, so "content-type" set
// after "Content-Type" changes the value only.
void HttpResponse::setHeader(std::string_view name, std::string value) {
    for (auto& [n, v] : headers) {
        if (sameName(n, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

void HttpResponse::setContent(std::string content, std::string type) {
    body = std::move(content);
    // A shared body takes precedence over `body` when the reply is sized and sent, so one left
    // here would go out instead of the new content.
    sharedBody.reset();
    setHeader("Content-Type", std::move(type));
}

// Hides the stream type, so that the core can keep plain and TLS sessions in one map.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    /// The server stops: close when idle, otherwise after the reply.
    virtual void stopSoon() = 0;
};

// State shared by the server object, its sessions and pending handlers, each holding a shared_ptr
// to it. `loops` is declared before the guards, acceptor and pause timer because members are
// destroyed in reverse order and those must go before the loops they use.
class HttpServerCore : public std::enable_shared_from_this<HttpServerCore> {
public:
    HttpServerOptions options;
    HttpHandler handler;
    // One event loop per thread, each holding its share of the connections:
    // threads sharing one loop would contend for its queue.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Without a guard, a loop that has no connection yet would run out of work and return before
    // the acceptor gave it one.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextLoop = 0;
    std::optional<asio::ssl::context> tls;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::unique_ptr<WorkerPool> pool;
    // Stays -1 until bind() succeeds.
    int port = -1;
    std::atomic<bool> stopping{false};

    std::mutex sessionsMutex;
    // Weak references, so the map does not keep a finished session alive; its own pending handlers
    // do that. Sessions on different loops remove themselves here, hence the mutex.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

    HttpServerCore(HttpServerOptions o, HttpHandler h) : options(std::move(o)), handler(std::move(h)) {
        for (int i = 0; i < std::max(options.loopThreads, 1); ++i)
            loops.push_back(std::make_unique<asio::io_context>(1));
    }

    void accept();
    void forget(SessionBase* s) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(s);
    }
    // Strong references are taken under the lock and used after it is released, so no session can
    // be destroyed between being found and being told to stop. One already on its way out yields
    // null and is skipped.
    void closeAll() {
        std::vector<std::shared_ptr<SessionBase>> live;
        {
            std::lock_guard lock(sessionsMutex);
            for (auto& [p, w] : sessions) {
                if (auto s = w.lock()) live.push_back(std::move(s));
            }
        }
        for (auto& s : live) s->stopSoon();
    }
};

namespace {

using Server = HttpServerCore;

// One connection as a state machine: Handshake (TLS only), Idle, Reading, Answering, Writing, then
// Idle again for the next request, or Closed, with Lingering before it on plain TCP. Pending
// handlers capture a shared_ptr to the session, which keeps it alive, and look at `phase_` before
// acting, since a timeout or close may have overtaken them.
template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(std::shared_ptr<Server> server, Stream stream)
        : server_(std::move(server)), stream_(std::move(stream)), timer_(stream_.get_executor()) {}

    // Separate from the constructor because shared_from_this() needs an owning shared_ptr to exist
    // already.
    void start() {
        ErrorCode ec;
        auto peer = socket().remote_endpoint(ec);
        if (!ec) {
            auto address = peer.address();
            if (address.is_v6() && address.to_v6().is_v4_mapped()) {
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            }
            peerAddress_ = address.to_string();
        }
        // Turns off Nagle's algorithm so that a small reply is not held back waiting for an
        // acknowledgement. A failure here is harmless and ignored.
        socket().set_option(tcp::no_delay(true), ec);
        if constexpr (kTls) {
            phase_ = Phase::Handshake;
            arm(server_->options.timeout);
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](ErrorCode e) {
                if (e) return self->close();
                self->awaitRequest();
            });
        } else {
            awaitRequest();
        }
    }

    // Called from the acceptor's loop, so the check is posted to the session's own. A session busy
    // with a request is left alone: respond() then announces the close, and awaitRequest() sees
    // the stopping flag if the reply was already being written.
    void stopSoon() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->phase_ == Phase::Idle || self->phase_ == Phase::Handshake) self->close();
        });
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;
    enum class Phase { Handshake, Idle, Reading, Answering, Writing, Lingering, Closed };

    tcp::socket& socket() {
        if constexpr (kTls) return stream_.next_layer();
        else return stream_;
    }

    /// Sets the one deadline of the connection; what it does depends on the
    /// phase when it passes.
    void arm(std::chrono::milliseconds after) {
        // Setting a new expiry cancels the old wait, but a handler already queued as expired still
        // runs with no error. The number tells it apart: after arm() moves the count from 7 to 8,
        // a handler that captured 7 returns without doing anything.
        ++timerGeneration_;
        timer_.expires_after(after);
        timer_.async_wait([self = this->shared_from_this(), generation = timerGeneration_](ErrorCode ec) {
            if (ec || generation != self->timerGeneration_) return;
            self->timedOut();
        });
    }

    void timedOut() {
        switch (phase_) {
            case Phase::Reading: {
                // The interim "100 Continue" is still being written, and a second write on the
                // same stream could mix with it, so the connection ends without a 408.
                if (writingContinue_) return close();
                ErrorCode ec;
                socket().cancel(ec);  // the pending read; its handler sees the phase and returns
                closeAfter_ = true;
                return respond(server_->handler.refusal(408, "The request did not arrive in time."));
            }
            case Phase::Answering:
                // Settling does not interrupt a call that is already running; it goes on in its
                // worker and its reply is discarded. The connection itself stays usable for the
                // next request.
                if (call_ && call_->settle()) {
                    call_.reset();
                    return respond(server_->handler.refusal(503, "The service is busy; try again later."));
                }
                return;
            // Handshake, Idle, Writing and Lingering end here: no reply is owed, or one is already
            // partly sent.
            default: return close();
        }
    }

    /// Waits for the next request on the connection (idle until its first byte).
    void awaitRequest() {
        if (phase_ == Phase::Closed) return;
        if (server_->stopping) return close();
        phase_ = Phase::Idle;
        // A new object instead of a cleared one, because a worker whose call timed out may still
        // be reading the previous request through its own shared_ptr.
        request_ = std::make_shared<HttpRequest>();
        request_->remoteAddress = peerAddress_;
        // A Beast parser handles a single message, so each request gets a new one, and the limits
        // have to be set again on it.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->options.maxHeaderBytes));
        parser_->body_limit(server_->options.maxBodyBytes);
        headersChecked_ = false;
        closeAfter_ = false;
        if (buffer_.size() > 0) {  // the next request came with the last one
            beginRequest();
            return parse();
        }
        arm(server_->options.timeout);
        read();
    }

    void beginRequest() {
        phase_ = Phase::Reading;
        started_ = Clock::now();
        arm(server_->options.timeout);  // for the whole request, not for each read
    }

    void read() {
        stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](ErrorCode ec, std::size_t n) {
            self->buffer_.commit(n);
            // Writing here means that the deadline cancelled this read and its 408 is on the way;
            // going on to parse would start a second reply.
            if (self->phase_ == Phase::Closed || self->phase_ == Phase::Writing) return;
            if (ec) return self->close();
            if (self->phase_ == Phase::Idle) self->beginRequest();
            self->parse();
        });
    }

    void parse() {
        // Stops at the end of the message. Bytes after it belong to a pipelined request and stay
        // in `buffer_`, where awaitRequest() finds them.
        while (buffer_.size() > 0 && !parser_->is_done()) {
            ErrorCode ec;
            std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            // Not a failure: the unfinished part stays in the buffer, and the next read appends to
            // it.
            if (ec == http::error::need_more) break;
            if (ec) return refuseMalformed(ec);
            // By default Beast's parser returns from put() once the header is complete, before it
            // takes the body, so a request can be refused here without receiving its body. The
            // flag makes this happen once per request.
            if (parser_->is_header_done() && !headersChecked_) {
                headersChecked_ = true;
                if (auto early = headersIn()) {
                    // The body, if any, is not read: the connection cannot be reused.
                    if (!parser_->is_done()) closeAfter_ = true;
                    return respond(std::move(*early));
                }
                // Such a client holds its body back until told to go on, so it is told only after
                // the headers have been accepted.
                if (!parser_->is_done() && sameName(request_->header("Expect"), "100-continue")) {
                    return writeContinue();
                }
            }
        }
        if (parser_->is_done()) return dispatch();
        read();
    }

    void refuseMalformed(const ErrorCode& ec) {
        // After a parse error there is no telling where the next request would begin, so the
        // connection cannot be reused. If the header itself was bad, headersIn() has not run, and
        // the handler logs a request with an empty method and target.
        closeAfter_ = true;
        if (ec == http::error::header_limit) {
            return respond(server_->handler.refusal(431, "Request headers too large."));
        }
        if (ec == http::error::body_limit) return respond(server_->handler.refusal(413, "Request too large."));
        if (ec == http::error::bad_content_length) {
            return respond(server_->handler.refusal(400, "Malformed or conflicting Content-Length."));
        }
        respond(server_->handler.refusal(400, "Malformed request."));
    }

    // Copies the header out of the parser, which is replaced for the next request while a worker
    // may still hold this one. A returned reply refuses the request; nullopt lets the body be
    // read.
    std::optional<HttpResponse> headersIn() {
        const auto& head = parser_->get();
        request_->method = std::string(head.method_string());
        request_->target = std::string(head.target());
        // "/a?b=1" gives "/a"; with no '?', find() returns npos and substr() keeps the whole
        // target.
        request_->path = request_->target.substr(0, request_->target.find('?'));
        for (const auto& field : head) {
            request_->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        }
        // Beast's keep_alive() takes both the HTTP version and the Connection header into account,
        // so an HTTP/1.0 client is closed on unless it asked otherwise.
        if (!parser_->keep_alive()) closeAfter_ = true;
        if (server_->handler.onHeaders) return server_->handler.onHeaders(*request_);
        return std::nullopt;
    }

    void writeContinue() {
        // Static because the asynchronous write refers to these bytes after this function has
        // returned.
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        writingContinue_ = true;
        asio::async_write(stream_, asio::buffer(kContinue),
                          [self = this->shared_from_this()](ErrorCode ec, std::size_t) {
                              self->writingContinue_ = false;
                              if (ec) return self->close();
                              if (self->phase_ != Phase::Reading) return;
                              self->parse();
                          });
    }

    void dispatch() {
        phase_ = Phase::Answering;
        request_->body = std::move(parser_->get().body());
        // Runs on the event loop, so a handler that blocked here would stall the other connections
        // of that loop. Work that may block is left to runBlocking() by returning nothing.
        if (auto now = server_->handler.onRequest(*request_)) return respond(std::move(*now));
        auto call = std::make_shared<BlockingCall>();
        call_ = call;
        // The call gets a full timeout of its own, however long the request took to arrive, and
        // time spent in the pool's queue counts against it.
        arm(server_->options.timeout);
        auto self = this->shared_from_this();
        auto request = request_;
        bool queued = server_->pool->submit([self, call, request] {
            if (!call->start()) return;  // its deadline passed while it waited
            auto reply = std::make_shared<HttpResponse>(self->server_->handler.runBlocking(*request));
            // The worker touches only the handler and the request; the reply goes back to the
            // session's loop, where the deadline's handler also runs, so the two cannot change the
            // session at once.
            asio::post(self->stream_.get_executor(), [self, call, reply] {
                if (!call->settle()) return;
                self->call_.reset();
                self->respond(std::move(*reply));
            });
        });
        // The queue was full, so the job was dropped and no worker will answer; the client is told
        // at once instead of at its deadline.
        if (!queued) {
            call->settle();
            call_.reset();
            respond(server_->handler.refusal(503, "The service is busy; try again later."));
        }
    }

    // Every reply goes through here, refusals included. Once the server is stopping, the reply
    // also carries "Connection: close".
    void respond(HttpResponse reply) {
        if (phase_ == Phase::Closed) return;
        if (server_->stopping) closeAfter_ = true;
        phase_ = Phase::Writing;
        // Kept in members, as is the head, because async_write() does not copy the bytes its
        // buffers point to; they must stay unchanged until written() runs.
        reply_ = std::move(reply);
        head_ = "HTTP/1.1 " + std::to_string(reply_.status) + " " + reasonPhrase(reply_.status) + "\r\n";
        for (const auto& [n, v] : reply_.headers) head_ += n + ": " + v + "\r\n";
        // HTTP gives these two statuses no body, so neither a length nor any content is sent; a
        // body after them would be read as the start of the next reply.
        if (reply_.status != 204 && reply_.status != 304) {
            head_ += "Content-Length: " + std::to_string(reply_.bodySize()) + "\r\n";
        }
        if (closeAfter_) head_ += "Connection: close\r\n";
        head_ += "\r\n";
        std::array<asio::const_buffer, 2> out = {asio::buffer(head_), asio::const_buffer()};
        // For HEAD the length above still counts the body, while the second buffer stays empty.
        if (!reply_.headOnly && reply_.status != 204 && reply_.status != 304) {
            out[1] = reply_.sharedBody ? asio::buffer(*reply_.sharedBody) : asio::buffer(reply_.body);
        }
        // A big file on a slow network needs longer than a game's reply: one
        // more second for every 64 KB, a rate any client that reads keeps up.
        arm(server_->options.timeout + std::chrono::seconds(out[1].size() / 65536));
        // The extra time is a whole-number division: with a 5 s timeout, a body of 1048576 bytes
        // gets 16 s more, 21 s in all, and one under 65536 bytes gets none. Head and body go out
        // in one gathered write, without being joined in memory.
        asio::async_write(stream_, out,
                          [self = this->shared_from_this()](ErrorCode ec, std::size_t) { self->written(!ec); });
    }

    void written(bool ok) {
        // Runs before the reply is cleared, and for failed writes too, so the logged status is the
        // one attempted, not proof that the client received it.
        if (server_->handler.logged) {
            double ms = started_ == Clock::time_point{}
                            ? 0.0
                            : std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
            server_->handler.logged(*request_, reply_, ms);
        }
        // Frees the body, or this session's share of a shared file, so that an idle connection
        // does not hold on to it.
        reply_ = {};
        head_.clear();
        started_ = {};
        if (!ok || phase_ == Phase::Closed) return close();
        if (closeAfter_) return linger();
        awaitRequest();
    }

    /// Ends a connection whose client may still be sending (a refused
    /// request's body or headers): the reply is followed by our end of the
    /// stream, and what still comes in is read and dropped for a moment, so
    /// that the peer's kernel does not reset the connection before the
    /// client has read the reply.
    void linger() {
        if constexpr (kTls) {
            return close();
        } else {
            phase_ = Phase::Lingering;
            ErrorCode ec;
            socket().shutdown(tcp::socket::shutdown_send, ec);
            buffer_.clear();
            // At most 2 s, or the server's timeout if that is shorter. drain() never renews it, so
            // a client that keeps sending cannot hold the connection open.
            arm(std::min(server_->options.timeout, std::chrono::milliseconds(2000)));
            drain();
        }
    }

    void drain() {
        // The bytes read are never committed to the buffer, so each read reuses the same space and
        // the memory used does not grow with what arrives.
        stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](ErrorCode ec, std::size_t) {
            if (ec || self->phase_ != Phase::Lingering) return self->close();
            self->drain();
        });
    }

    // May be reached more than once, for instance from the timer and then from the read it
    // aborted; the first call does the work. The phase is set before the socket closes, so that
    // handlers ending with an error find it Closed, and as they finish they drop the last
    // references to the session.
    void close() {
        if (phase_ == Phase::Closed) return;
        phase_ = Phase::Closed;
        ++timerGeneration_;
        timer_.cancel();
        ErrorCode ec;
        socket().shutdown(tcp::socket::shutdown_both, ec);
        socket().close(ec);
        server_->forget(this);
    }

    std::shared_ptr<Server> server_;
    Stream stream_;
    asio::steady_timer timer_;
    std::uint64_t timerGeneration_ = 0;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<HttpRequest> request_ = std::make_shared<HttpRequest>();
    // Set only while a pool call is unanswered; null means the deadline has nothing to settle.
    std::shared_ptr<BlockingCall> call_;
    HttpResponse reply_;
    std::string head_;
    std::string peerAddress_;
    Phase phase_ = Phase::Idle;
    Clock::time_point started_{};
    bool headersChecked_ = false;
    bool closeAfter_ = false;
    bool writingContinue_ = false;
};

}  // namespace

// Keeps one accept pending at a time and takes the loops in turn: with four loops, connections go
// to 0, 1, 2, 3, 0 and so on. The handler runs on the acceptor's loop, like the closing work of
// stop(), so no session is added after closeAll() has gone through the map.
void HttpServerCore::accept() {
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop, [self = shared_from_this()](ErrorCode ec, tcp::socket socket) {
        if (self->stopping || !self->acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning.
            self->acceptPause->expires_after(std::chrono::milliseconds(50));
            self->acceptPause->async_wait([self](ErrorCode) {
                if (!self->stopping) self->accept();
            });
            return;
        }
        std::shared_ptr<SessionBase> base;
        if (self->tls) {
            auto s = std::make_shared<Session<asio::ssl::stream<tcp::socket>>>(
                self, asio::ssl::stream<tcp::socket>(std::move(socket), *self->tls));
            base = s;
            {
                // Registered before start(), because start() may close the session at once; adding
                // it afterwards would leave an entry that nothing removes.
                std::lock_guard lock(self->sessionsMutex);
                self->sessions[base.get()] = base;
            }
            s->start();
        } else {
            auto s = std::make_shared<Session<tcp::socket>>(self, std::move(socket));
            base = s;
            {
                std::lock_guard lock(self->sessionsMutex);
                self->sessions[base.get()] = base;
            }
            s->start();
        }
        self->accept();
    });
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : impl_(std::make_shared<HttpServerCore>(std::move(options), std::move(handler))) {}

HttpServer::~HttpServer() {
    stop();
    // What stop() posted runs here when run() never did; the workers go
    // first, since the last reference to the core may sit in a job.
    impl_->pool.reset();
    // Handlers left in a loop hold references to the core that owns the loop, a cycle that ends
    // only when they have run. restart() is needed because a loop that ran out of work stays
    // stopped. The first loop goes first: the closing work waits there and posts to the others.
    for (auto& loop : impl_->loops) {
        loop->restart();
        loop->run();
    }
}

bool HttpServer::bind(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    HttpServerCore& s = *impl_;
    const auto& o = s.options;
    if (!o.tlsCert.empty()) {
        s.tls.emplace(asio::ssl::context::tls_server);
        ErrorCode ec;
        s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1);
        s.tls->use_certificate_chain_file(o.tlsCert, ec);
        if (!ec) s.tls->use_private_key_file(o.tlsKey, asio::ssl::context::pem, ec);
        if (ec) return fail("cannot use the TLS certificate " + o.tlsCert + " and key " + o.tlsKey);
    }
    // No name lookup is done: apart from "localhost", the host must be a numeric address.
    std::string host = o.host == "localhost" ? "127.0.0.1" : o.host;
    // An IPv6 address may come in brackets: "[::1]" has 5 characters, so substr(1, 3) leaves
    // "::1".
    if (!host.empty() && host.front() == '[') host = host.substr(1, host.size() - 2);
    ErrorCode ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return fail("cannot listen on " + o.host + ": not an IP address");
    tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
    s.acceptor.emplace(*s.loops[0]);
    s.acceptPause.emplace(s.acceptor->get_executor());
    // Each step runs only if those before it succeeded, so `ec` keeps the first error for the
    // message. Address reuse must be set before binding to have any effect on it.
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    // A deep backlog: a load balancer opening its pool, or clients
    // reconnecting together, arrive in one burst.
    if (!ec) s.acceptor->listen(4096, ec);
    if (ec) return fail("cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + ec.message());
    // Read back from the socket, since asking for port 0 lets the system choose one.
    s.port = s.acceptor->local_endpoint().port();
    // Without an explicit limit, 64 calls may wait per worker: 32 workers allow 2048 before new
    // ones are refused.
    std::size_t queued = o.maxQueued ? o.maxQueued : static_cast<std::size_t>(std::max(o.workers, 1)) * 64;
    s.pool = std::make_unique<WorkerPool>(std::max(o.workers, 1), queued);
    return true;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::run() {
    HttpServerCore& s = *impl_;
    // A stop() that comes after this check still takes effect: its work waits on the first loop
    // and runs below, once the guards it releases exist.
    if (!s.acceptor || s.stopping) return;
    for (auto& loop : s.loops) s.keepRunning.push_back(asio::make_work_guard(*loop));
    s.accept();
    std::vector<std::thread> extra;
    // The calling thread serves loop 0 itself, so four loops need three extra threads.
    for (std::size_t i = 1; i < s.loops.size(); ++i) extra.emplace_back([&s, i] { s.loops[i]->run(); });
    s.loops[0]->run();
    for (auto& t : extra) t.join();
    // Calls still on a worker (their clients were told 503) end before run()
    // returns, so that nothing touches the database after it.
    s.pool.reset();
}

void HttpServer::stop() {
    HttpServerCore& s = *impl_;
    // The exchange lets only the first call do the work. Stopping before bind() leaves just the
    // flag, which makes a later run() return at once.
    if (s.stopping.exchange(true)) return;
    if (!s.acceptor) return;
    // Posted because the acceptor and its timer are used on this loop. The captured pointer keeps
    // the core alive until the work has run.
    asio::post(s.acceptor->get_executor(), [self = impl_] {
        ErrorCode ec;
        self->acceptor->close(ec);
        self->acceptPause->cancel();
        self->closeAll();
        // Each loop ends once its last connection has closed.
        for (auto& guard : self->keepRunning) guard.reset();
    });
}

}  // namespace th::service

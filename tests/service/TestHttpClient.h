// A small blocking HTTP/1.1 client for the service tests (plain or TLS),
// keeping its connection alive between requests like the game's client.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace th::service::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A header that the server repeats keeps an entry for each of its values, so a test can look
// through `headers` where `header` would give only the first.
struct TestReply {
    int status = 0;
    std::string body;
    Headers headers;
    /// The first value of header `name` (any case); "" when absent.
    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers) {
            if (boost::beast::iequals(n, name)) return v;
        }
        return {};
    }
};

/// `text` with everything but unreserved characters %-escaped, for forms and queries.
inline std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 in a signed char would be negative and index
    // before the start of `hex`. A space (0x20) becomes "%20", not "+", and the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Holds at most one connection and handles one request at a time. send() connects when needed,
// exchange() queues the write and the read, and runOps() runs them on the calling thread, so the
// asynchronous calls serve only to make the time-out work. After an error the connection is
// dropped and the next request opens a new one.
class TestHttpClient {
public:
    /// `caCert` set: speaks TLS and checks the server's certificate against it.
    TestHttpClient(std::string host, int port, std::string caCert = "")
        : host_(std::move(host)), port_(port), caCert_(std::move(caCert)) {}

    /// Gives up on a request after this long (connect, send and reply together).
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }

    std::optional<TestReply> get(const std::string& target, const Headers& headers = {}) {
        return send("GET", target, headers);
    }
    std::optional<TestReply> post(const std::string& target, const Headers& headers, const std::string& body,
                                  const std::string& contentType) {
        Headers h = headers;
        h.emplace_back("Content-Type", contentType);
        return send("POST", target, h, body);
    }
    /// Any request; nullopt (and lastError()) when no reply came.
    std::optional<TestReply> send(const std::string& method, const std::string& target, const Headers& headers,
                                  const std::string& body = "") {
        namespace http = boost::beast::http;
        // A kept-alive connection the server closed meanwhile is opened again once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Noted before connect() changes the flag. An error on a reused connection goes round
            // the loop once more; close() has cleared connected_, so the second pass connects
            // anew, has reused == false and reports its own error.
            bool reused = connected_;
            if (!connected_ && !connect()) return std::nullopt;
            http::request<http::string_body> req;
            req.method_string(method);
            req.target(target);
            req.version(11);
            bool hostGiven = false;
            for (const auto& [n, v] : headers) {
                // insert keeps repeated names as separate headers, where set would replace the
                // earlier one.
                req.insert(n, v);
                hostGiven = hostGiven || boost::beast::iequals(n, "Host");
            }
            // HTTP/1.1 requires a Host header, but a test may send one of its own, which must not
            // be overwritten.
            if (!hostGiven) req.set(http::field::host, host_);
            // prepare_payload sets Content-Length. A POST without a body goes through here too, so
            // that it says "Content-Length: 0".
            if (!body.empty() || method == "POST") {
                req.body() = body;
                req.prepare_payload();
            }
            http::response_parser<http::string_body> parser;
            // 64 MiB, above the parser's default limit for responses, so that large files can be
            // fetched.
            parser.body_limit(64u << 20);
            // A reply to HEAD may state a Content-Length but sends no body; without this the
            // parser would wait for those bytes until the time-out.
            if (method == "HEAD") parser.skip(true);
            boost::system::error_code ec = exchange(req, parser);
            if (ec) {
                close();
                error_ = ec.message();
                if (reused) continue;
                return std::nullopt;
            }
            auto& res = parser.get();
            TestReply out;
            out.status = static_cast<int>(res.result_int());
            out.body = res.body();
            for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
            // The server is about to close its side, so the next request must start with a new
            // connection.
            if (!res.keep_alive()) close();
            return out;
        }
        return std::nullopt;
    }
    const std::string& lastError() const { return error_; }

private:
    using Stream = boost::beast::tcp_stream;
    using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

    // The TCP layer under whichever stream is in use, for the time-out and the connect. One of the
    // two must have been emplaced first.
    Stream& tcp() { return tls_ ? tls_->next_layer() : *plain_; }

    /// Runs the queued operations until they end or the time-out passes.
    boost::system::error_code runOps(boost::system::error_code& ec) {
        // Once run() has run out of work the context counts as stopped, and without restart() the
        // next run() would return at once. The handlers write to the caller's `ec` while run() is
        // busy, so the value returned is the final one.
        io_.restart();
        io_.run();
        return ec;
    }

    bool connect() {
        boost::system::error_code ec;
        // make_address only parses numeric addresses and looks up no names, so "localhost" is
        // translated by hand and any other host name fails here.
        auto address = boost::asio::ip::make_address(host_ == "localhost" ? "127.0.0.1" : host_, ec);
        if (ec) return error_ = ec.message(), false;
        boost::asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));
        if (caCert_.empty()) {
            plain_.emplace(io_);
        } else {
            ssl_.emplace(boost::asio::ssl::context::tls_client);
            ssl_->load_verify_file(caCert_, ec);
            if (ec) return error_ = ec.message(), false;
            tls_.emplace(io_, *ssl_);
            tls_->set_verify_mode(boost::asio::ssl::verify_peer);
        }
        // One deadline covers both the connect and the TLS handshake below.
        tcp().expires_after(timeout_);
        tcp().async_connect(endpoint, [&](boost::system::error_code e) { ec = e; });
        if (runOps(ec)) return close(), error_ = ec.message(), false;
        if (tls_) {
            tls_->async_handshake(boost::asio::ssl::stream_base::client, [&](boost::system::error_code e) { ec = e; });
            if (runOps(ec)) return close(), error_ = ec.message(), false;
        }
        connected_ = true;
        return true;
    }

    template <class Request, class Parser>
    boost::system::error_code exchange(Request& req, Parser& parser) {
        namespace http = boost::beast::http;
        boost::system::error_code ec;
        // Sets a new deadline for the write and the read together. The one left from the previous
        // request may have passed while the connection was idle and would end this exchange at
        // once.
        tcp().expires_after(timeout_);
        auto onWrite = [&](boost::system::error_code e, std::size_t) {
            ec = e;
            if (e) return;
            // The read is started from within the write's handler, so run() still has work and
            // goes on until the reply is complete. A failed write starts no read and leaves its
            // error in `ec`.
            auto onRead = [&](boost::system::error_code r, std::size_t) { ec = r; };
            if (tls_) http::async_read(*tls_, buffer_, parser, onRead);
            else http::async_read(*plain_, buffer_, parser, onRead);
        };
        if (tls_) http::async_write(*tls_, req, onWrite);
        else http::async_write(*plain_, req, onWrite);
        return runOps(ec);
    }

    void close() {
        connected_ = false;
        // Bytes read beyond the last reply belong to the old connection and would spoil the first
        // reply on the next one.
        buffer_.clear();
        tls_.reset();
        plain_.reset();
    }

    std::string host_;
    int port_;
    std::string caCert_;
    std::chrono::milliseconds timeout_{5000};
    // Declared before the streams that refer to it, so that it is destroyed after them.
    boost::asio::io_context io_;
    std::optional<boost::asio::ssl::context> ssl_;
    std::optional<Stream> plain_;
    std::optional<TlsStream> tls_;
    boost::beast::flat_buffer buffer_;
    bool connected_ = false;
    std::string error_;
};

}  // namespace th::service::test
